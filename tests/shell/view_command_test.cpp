#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "console/console.h"
#include "shell/program.h"
#include "support/fixed_host.h"
#include "support/key_script.h"
#include "support/null_drives.h"
#include "support/scripted_terminal.h"

namespace morv {
namespace {

// Menu choice 4 from the full menu, after the colour question was answered `colourAnswer`: the
// view runs on the warmed-up generator in the colour scheme the answer chose.
struct ViewFromTheMenu {
  explicit ViewFromTheMenu(const std::string& colourAnswer) {
    terminal.type(colourAnswer + "N");
    test::typeKeySet(terminal, test::suggestedKeyLines());
    terminal.type("4Y1 ");
    terminal.pressAtPoll(500, "q");
    terminal.type("x07Y");
    status = program.RunProgram().exitStatus;
  }

  // The colours of the picture at the count line's wait, the first one that shows a picture.
  std::set<int> pictureColours() const {
    std::set<int> colours;
    for (const std::optional<Framebuffer>& picture : terminal.picturesAtWait()) {
      if (!picture) continue;
      for (int y = 0; y < Framebuffer::kHeight; ++y) {
        for (int x = 0; x < Framebuffer::kWidth; ++x) colours.insert(picture->pixel(x, y));
      }
      break;
    }
    return colours;
  }

  test::ScriptedTerminal terminal;
  Console console{terminal};
  test::NullDrives drives;
  test::FixedClock clock;
  test::FixedRandom random;
  Program program{console, drives, clock, random};
  int status = -1;
};

TEST(ViewFromTheMenu, DrawsInTheBrightColourOnTheBackgroundOfTheScheme) {
  const struct {
    std::string answer;
    int background;
    int marks;
    int text;
  } cases[] = {{"Y", 1, 15, 14}, {"N", 0, 1, 1}};
  for (const auto& c : cases) {
    const ViewFromTheMenu view(c.answer);
    EXPECT_EQ(view.status, 0) << c.answer;
    EXPECT_EQ(view.pictureColours(), (std::set<int>{c.background, c.marks})) << c.answer;
    // The count line in the bright colour; the section menu after it in the normal one.
    const std::vector<Screen>& screens = view.terminal.screensAtWait();
    std::size_t count = 0;
    while (count < screens.size() && !view.terminal.picturesAtWait()[count]) ++count;
    ASSERT_LT(count + 1, screens.size());
    EXPECT_EQ(screens[count].cell(1, 26).foreground, c.marks) << c.answer;
    EXPECT_EQ(screens[count].cell(1, 26).background, c.background) << c.answer;
    EXPECT_EQ(screens[count + 1].cell(2, 5), (Cell{'S', static_cast<std::uint8_t>(c.text),
                                                   static_cast<std::uint8_t>(c.background)}))
        << c.answer;
  }
}

}  // namespace
}  // namespace morv
