#!/usr/bin/python3
# The timed and calibration loops of a velkorin binary (every TrialLoop<...>
# and TimeLoop<...> instantiation), by name, with the addresses taken out: a
# reference to a variable or a function keeps its symbol name, one to a
# constant in .rodata becomes the constant's bytes, and the padding after a
# function's last instruction is dropped. Two builds run the same loops when
# the outputs are the same:
#
#   tools/loops_disasm.py old/bin/velkorin > old.txt
#   tools/loops_disasm.py new/bin/velkorin > new.txt
#   diff old.txt new.txt
import re, subprocess, sys
binary = sys.argv[1]
rodata = {}
for line in subprocess.run(["objdump", "-s", "-j", ".rodata", binary], capture_output=True, text=True).stdout.splitlines():
    m = re.match(r"^ ([0-9a-f]+) ((?:[0-9a-f]{2,8} ?){1,4})", line)
    if m:
        data = bytes.fromhex(m.group(2).replace(" ", ""))
        for i, b in enumerate(data): rodata[int(m.group(1), 16) + i] = b
# The one type renamed since: a loop's reading of the timer.
def name(text): return text.replace("driver::Timed ", "driver::IntervalReading ")
functions = {}
current = None
keep = False
for line in subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-C", binary], capture_output=True, text=True).stdout.splitlines():
    m = re.match(r"^[0-9a-f]+ (<.*>):$", line)
    if m:
        keep = "TrialLoop<" in line or "TimeLoop<" in line
        current = name(m.group(1)) if keep else None
        if keep: functions[current] = []
        continue
    if not keep or not line.strip(): continue
    ins = re.sub(r"^ *[0-9a-f]+:\t", "", line)
    c = re.search(r"# ([0-9a-f]+) <([^>]*)>", ins)
    if c and int(c.group(1), 16) in rodata:
        a = int(c.group(1), 16)
        op = ins.split()[0]
        size = 10 if op.endswith("t") else 4 if op.endswith("s") and op != "movsd" else 8
        ins = ins[:c.start()] + "# const " + bytes(rodata.get(a + i, 0) for i in range(size)).hex()
    ins = re.sub(r"-?0x[0-9a-f]+\(%rip\)", "(%rip)", ins)
    ins = re.sub(r"\b[0-9a-f]+ <", "<", ins)
    functions[current].append(name(ins))
# By name, each without the padding after its last instruction.
for f in sorted(functions):
    body = functions[f]
    while body and re.match(r"(nop|xchg +%ax,%ax|data16|cs nopw)", body[-1]): body.pop()
    print(f)
    for ins in body: print("  " + ins)
