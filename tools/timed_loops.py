#!/usr/bin/env python3
"""Every timed loop of a binary, as its machine code: in each function, each
stretch from a call of the timer's read (timer::ReadTimer...) to the next one
that holds a loop (a jump backwards). Addresses are dropped: a jump names
the instruction it goes to by its place in the stretch, a rip-relative
operand the symbol it reaches, the timer read is named "<timer read>", and
the alignment padding (nops, jumped over) is left out. On i386 an operand
at an offset from the GOT is named GOT(register).

    tools/timed_loops.py BINARY > loops.txt

Two builds whose listings are the same have the same timed loops, whatever
changed around them:

    cmp <(tools/timed_loops.py old/velkorin) <(tools/timed_loops.py new/velkorin)
"""
import re
import subprocess
import sys


def timed_loops(binary):
    """The listing of every timed loop of `binary`, sorted by function."""
    dis = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-C", binary], capture_output=True, text=True).stdout
    blocks = []
    for f in re.split(r"\n(?=[0-9a-f]+ <)", dis):
        head = f.split("\n", 1)[0]
        if " <" not in head or "[clone" in head:
            continue
        lines = [l for l in f.split("\n")[1:] if re.match(r"\s+[0-9a-f]+:", l)]
        reads = [i for i, l in enumerate(lines) if re.search(r"call\s+[0-9a-f]+ <timer::ReadTimer", l)]
        for k, (i, j) in enumerate(zip(reads, reads[1:])):
            stretch = [(int(l.split(":")[0], 16), l.split(":", 1)[1].strip()) for l in lines[i:j + 1]]
            stretch = [(a, s) for a, s in stretch if not re.match(r"(cs )?nop", s)]
            place = {a: n for n, (a, _) in enumerate(stretch)}
            out, backwards = [], False
            for n, (a, ins) in enumerate(stretch):
                m = re.match(r"^(j\w+)\s+([0-9a-f]+) <", ins)
                if m:
                    target = int(m.group(2), 16)
                    backwards |= target <= a and target in place
                    ins = "%s to %s" % (m.group(1), place.get(target, "outside"))
                m = re.match(r"^call\s+[0-9a-f]+ <(.*)>$", ins)
                if m:
                    ins = "call <%s>" % ("timer read" if m.group(1).startswith("timer::ReadTimer") else m.group(1))
                ins = re.sub(r"-?0x[0-9a-f]+\(%rip\)", "(%rip)", ins)
                # i386: data is reached at an offset from the GOT, held in a register
                ins = re.sub(r"-?0x[0-9a-f]{3,}\((%e[a-z]{2})\)", r"GOT(\1)", ins)
                ins = re.sub(r"#\s*[0-9a-f]+ <std::__detail.*", "# <constant>", ins)
                ins = re.sub(r"#\s*[0-9a-f]+ <", "# <", ins)
                out.append("  %3d %s" % (n, ins))
            if backwards:
                blocks.append(["%s loop %d" % (head.split(" ", 1)[1], k)] + out)
    return blocks


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    blocks = timed_loops(argv[1])
    print("\n".join("\n".join(b) for b in sorted(blocks)))
    print("%d timed loops" % len(blocks), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
