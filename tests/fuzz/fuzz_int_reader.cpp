// The integer reader against a model of its input.
//
// Input: any byte string, served as standard input through a scripted OS
// read, once in whole 128-byte buffers and once in 3-byte reads (tokens and
// line ends split across refills). The reader reads a number and skips the
// rest of its line, again and again until the input ends.
//
// Model: blanks are space, tab, CR and LF; a token runs up to the next blank;
// it is a number iff it matches [+-]?[0-9]+ and its value lies in
// [-2^31, 2^31 - 1], otherwise error 106. End of input with no token gives 0
// and no error. After the number the input stands right after the token;
// after the line skip, right after the next LF (or at the end).
// ParseInt32 is checked on the whole input as one token.
#include <gmp.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_model.h"
#include "platform/numfmt.h"
#include "platform/osio.h"
#include "platform/runerror.h"
#include "platform/textfile.h"

namespace {

using platform::kErrorInvalidNumber;

// What the scripted read serves: the fuzz input, `chunk` bytes at most a call.
struct Script {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t served = 0;
  std::size_t chunk = 0;
};
Script script;

ssize_t ScriptedRead(int fd, void* buf, std::size_t n) {
  if (fd != 0) {
    errno = EBADF;
    return -1;
  }
  std::size_t count = script.size - script.served;
  if (count > n) count = n;
  if (count > script.chunk) count = script.chunk;
  std::memcpy(buf, script.data + script.served, count);
  script.served += count;
  return static_cast<ssize_t>(count);
}

ssize_t RefusedWrite(int, const void*, std::size_t) {
  errno = EBADF;
  return -1;
}
int RefusedCreate(const char*) {
  errno = EACCES;
  return -1;
}
int RefusedClose(int) {
  errno = EBADF;
  return -1;
}

bool IsBlank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::optional<std::int32_t> ModelNumber(std::string_view token) {
  std::string_view digits = token;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  mpz_t value;
  mpz_init_set_str(value, std::string(digits).c_str(), 10);
  if (token.front() == '-') mpz_neg(value, value);
  std::optional<std::int32_t> result;
  if (mpz_cmp_si(value, INT32_MIN) >= 0 && mpz_cmp_si(value, INT32_MAX) <= 0) {
    result = static_cast<std::int32_t>(mpz_get_si(value));
  }
  mpz_clear(value);
  return result;
}

// Bytes of the input the reader has consumed.
std::size_t Consumed() { return script.served - (platform::Input.end - platform::Input.pos); }

void ReadAll(const std::uint8_t* data, std::size_t size, std::size_t chunk) {
  script = Script{data, size, 0, chunk};
  platform::Input = platform::TextFile{};
  platform::Input.handle = 0;
  platform::Input.mode = platform::FileMode::Input;
  platform::IOResult();

  std::size_t pos = 0;
  for (;;) {
    while (pos < size && IsBlank(data[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < size && !IsBlank(data[pos])) ++pos;
    const std::string_view token(reinterpret_cast<const char*>(data) + start, pos - start);
    const std::optional<std::int32_t> want = token.empty() ? std::optional<std::int32_t>(0) : ModelNumber(token);

    const std::int32_t got = platform::ReadInt32Item(platform::Input);
    const int error = platform::IOResult();
    if (want) {
      FUZZ_CHECK(error == 0 && got == *want, "chunk=%zu token at %zu \"%.*s\": want %d, got %d error %d", chunk, start,
                 static_cast<int>(token.size()), token.data(), *want, got, error);
    } else {
      FUZZ_CHECK(error == kErrorInvalidNumber, "chunk=%zu token at %zu \"%.*s\": want error 106, got %d error %d",
                 chunk, start, static_cast<int>(token.size()), token.data(), got, error);
    }
    FUZZ_CHECK(Consumed() == pos, "chunk=%zu after the token: at %zu, want %zu", chunk, Consumed(), pos);
    if (token.empty()) return;

    while (pos < size && data[pos++] != '\n') {
    }
    platform::SkipLineItem(platform::Input);
    const int skipError = platform::IOResult();
    FUZZ_CHECK(skipError == 0, "chunk=%zu line skip: error %d", chunk, skipError);
    FUZZ_CHECK(Consumed() == pos, "chunk=%zu after the line end: at %zu, want %zu", chunk, Consumed(), pos);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> want = ModelNumber(whole);
  const std::optional<std::int32_t> got = platform::ParseInt32(whole);
  FUZZ_CHECK(want == got, "ParseInt32 of %zu bytes: want %s%d, got %s%d", size, want ? "" : "none ", want.value_or(0),
             got ? "" : "none ", got.value_or(0));

  platform::SetIo(platform::OsIo{RefusedCreate, ScriptedRead, RefusedWrite, RefusedClose});
  ReadAll(data, size, 128);
  ReadAll(data, size, 3);
  return 0;
}
