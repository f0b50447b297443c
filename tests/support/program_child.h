// The whole program (driver::ProgramMain) in a forked child of the test:
// standard handles, working directory, OS-call table and machine clock of
// the test's choosing, and an area of memory shared with the test in which
// the child leaves what it saw.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "driver/program.h"
#include "platform/osio.h"
#include "platform/pc.h"

namespace support {

// One T in memory that forked children share with the test.
template <typename T>
class SharedArea {
 public:
  SharedArea() {
    void* area = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (area != MAP_FAILED) area_ = new (area) T();
  }
  ~SharedArea() {
    if (area_ == nullptr) return;
    area_->~T();
    munmap(area_, sizeof(T));
  }
  SharedArea(const SharedArea&) = delete;
  SharedArea& operator=(const SharedArea&) = delete;

  bool ok() const { return area_ != nullptr; }
  T* get() const { return area_; }
  T* operator->() const { return area_; }
  T& operator*() const { return *area_; }

 private:
  T* area_ = nullptr;
};

// Time moves on by a fixed step at every look at the clock: every run times
// the same intervals, and quickly.
class SteppingClock : public platform::InputClock {
 public:
  std::uint64_t Now() override { return now_ += 1193; }

 private:
  std::uint64_t now_ = 0;
};

// Forks; the child runs `prepare` (its standard handles), moves into `dir`,
// puts the emulated PC on `clock` and installs `io`, then runs the program
// with `args`, which ends the process. Returns the child's pid (-1 if fork failed).
template <typename Prepare>
pid_t ForkProgram(const std::filesystem::path& dir, const std::vector<std::string>& args, const platform::OsIo& io,
                  platform::InputClock& clock, Prepare prepare) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prepare();
  if (chdir(dir.c_str()) != 0) _exit(120);
  platform::SetMachine(new platform::Pc(clock));  // the child's for the rest of its life
  platform::SetIo(io);
  std::vector<const char*> argv{"velkorin"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  _exit(driver::ProgramMain(static_cast<int>(argv.size() - 1), argv.data()));
}

}  // namespace support
