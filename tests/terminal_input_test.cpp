// The terminal reader on a pseudo-terminal: a burst is read whole and kept in
// order, and keys waiting unread when a new screen is shown are dropped.
#include "platform/terminal/terminal_input.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo {
namespace {

class TerminalReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios modes{};
    tcgetattr(slave_, &modes);
    const termios raw = RawModesOf(modes);
    tcsetattr(slave_, TCSANOW, &raw);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  // What the user typed, as the terminal sends it.
  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  std::vector<InputEvent> Taken(TerminalReader& reader) {
    std::vector<InputEvent> taken;
    while (auto event = reader.Next()) taken.push_back(*event);
    return taken;
  }
  TerminalReader Reader(bool mouse) {
    KeyDecoder decoder({}, Charset{});
    decoder.AcceptMouse(mouse);
    return TerminalReader(slave_, std::move(decoder), 25);
  }

  int master_ = -1, slave_ = -1;
};

TEST_F(TerminalReaderTest, ABurstIsReadWholeInOrderWithTheMouseReportsAmongIt) {
  TerminalReader reader = Reader(true);
  Type("Letters\r\x1b[<0;5;3M\x1b[<0;5;3mx");
  ASSERT_EQ(reader.Wait(1000), TerminalReader::Outcome::kInput);
  std::vector<InputEvent> expected;
  for (char c : std::string("Letters\rx")) expected.push_back(InputEvent{Plain(static_cast<uint8_t>(c == '\r' ? 13 : c))});
  expected.insert(expected.begin() + 8, InputEvent{Key{}, 0, MouseEvent{MouseAction::kClick, 3, 5}});
  EXPECT_EQ(Taken(reader), expected);
}

TEST_F(TerminalReaderTest, WhatWaitsUnreadWhenANewScreenIsShownIsDropped) {
  TerminalReader reader = Reader(false);
  Type("F");
  ASSERT_EQ(reader.Wait(1000), TerminalReader::Outcome::kInput);
  EXPECT_EQ(reader.Next(), (InputEvent{Plain('F')}));
  Type("y\x1b[<0;5;3M");  // typed while the question was being drawn
  reader.DropUnread();
  EXPECT_FALSE(reader.HasKeys());
  Type("n");
  ASSERT_EQ(reader.Wait(1000), TerminalReader::Outcome::kInput);
  EXPECT_EQ(Taken(reader), (std::vector<InputEvent>{InputEvent{Plain('n')}}));
}

}  // namespace
}  // namespace tarvo
