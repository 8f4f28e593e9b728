#include "common/text_channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

namespace morv {
namespace {

// Numbers are written as a C++ stream writes them by default, which the program's messages
// wrote them with before.
TEST(TextOutput, WritesNumbersAsTheStreamsDo) {
  const double doubles[] = {0,       548,      0.1,     -0.5,   1e6,
                            1234567, 123456.5, 1e-5,    2.5e-7, std::numeric_limits<double>::max(),
                            -0.0,    1.0 / 3,  8191.75, 100000};
  for (const double value : doubles) {
    StringOutput out;
    out << value;
    std::ostringstream stream;
    stream << value;
    EXPECT_EQ(out.str(), stream.str()) << stream.str();
  }
  StringOutput out;
  std::ostringstream stream;
  out << std::numeric_limits<std::uint64_t>::max() << ' ' << std::numeric_limits<long long>::min()
      << ' ' << 0 << ' ' << -7 << ' ' << std::size_t{65536} << ' ' << 'x' << "text"
      << std::string("string") << std::string_view("view");
  stream << std::numeric_limits<std::uint64_t>::max() << ' '
         << std::numeric_limits<long long>::min() << ' ' << 0 << ' ' << -7 << ' '
         << std::size_t{65536} << ' ' << 'x' << "text" << std::string("string")
         << std::string_view("view");
  EXPECT_EQ(out.str(), stream.str());
}

// An output that fails once takes nothing more and says so at every flush, as a bad stream.
TEST(TextOutput, AFailureStays) {
  class FailsOnce final : public TextOutput {
   public:
    std::string taken;

   protected:
    bool put(std::string_view text) override {
      if (!failed_) {
        failed_ = true;
        return failed(32);
      }
      taken += text;
      return true;
    }

   private:
    bool failed_ = false;
  };
  FailsOnce out;
  EXPECT_TRUE(out.flush());
  out << "lost" << 12 << "also lost";
  EXPECT_FALSE(out.good());
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), 32);
  EXPECT_EQ(out.taken, "");
}

// Input is read up to the room asked for, then to the end.
TEST(TextInput, ReadsUpToTheRoomThenTheEnd) {
  StringInput in("twelve bytes");
  std::string room(5, '\0');
  EXPECT_EQ(in.read(room.data(), room.size()), 5u);
  EXPECT_EQ(room, "twelv");
  room.assign(20, '\0');
  EXPECT_EQ(in.read(room.data(), room.size()), 7u);
  EXPECT_EQ(room.substr(0, 7), "e bytes");
  EXPECT_EQ(in.read(room.data(), room.size()), 0u);
  EXPECT_FALSE(in.bad());
}

}  // namespace
}  // namespace morv
