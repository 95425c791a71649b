// Serial devices as velmod opens them, on a real pseudo terminal: what
// Dire Wolf's KISS link (direwolf -p) is, reached through a link as
// /tmp/kisstnc is.
#include "os/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/unique_fd.h"

namespace {

// Gives each test a folder and a pseudo terminal of its own; the folder name carries the process
// id, so test processes running at once do not share it.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("serial-port-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    controller_ = base::UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    ASSERT_TRUE(controller_.valid());
    // The device side cannot be opened until access has been granted and the lock released, so
    // both come before its name is handed to a test.
    ASSERT_EQ(::grantpt(controller_.get()), 0);
    ASSERT_EQ(::unlockpt(controller_.get()), 0);
    // Copied into a string, since ptsname returns a buffer that a later call may overwrite.
    device_ = ::ptsname(controller_.get());
  }
  // Removes a link itself and not the device it points to.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  // Held open for the whole test, because the device goes away once this side is closed.
  base::UniqueFd controller_;
  std::string device_;
};

TEST_F(SerialPortTest, APseudoTerminalIsKnownAsOneAlsoThroughALink) {
  const auto link = dir_ / "kisstnc";
  std::filesystem::create_symlink(device_, link);
  const auto file = dir_ / "plain";
  std::ofstream(file) << "x";
  EXPECT_TRUE(os::IsPseudoTerminal(device_));
  EXPECT_TRUE(os::IsPseudoTerminal(link.string()));
  EXPECT_FALSE(os::IsPseudoTerminal(file.string()));
  // A character device but no terminal, so the kind of file alone does not decide.
  EXPECT_FALSE(os::IsPseudoTerminal("/dev/null"));
  EXPECT_FALSE(os::IsPseudoTerminal((dir_ / "missing").string()));
  EXPECT_TRUE(os::OpenSerialPort(link.string(), 9600).ok());
}

TEST_F(SerialPortTest, WhatIsNoSerialDeviceIsNamedWithWhy) {
  const auto file = dir_ / "plain";
  // The temporary stream is closed at the end of the statement, so the file is complete before it
  // is opened as a port.
  std::ofstream(file) << "x";
  const auto opened = os::OpenSerialPort(file.string(), 9600);
  ASSERT_FALSE(opened.ok());
  EXPECT_NE(opened.error().message().find(file.string() + ": not a serial device"), std::string::npos);
  const auto missing = os::OpenSerialPort((dir_ / "missing").string(), 9600);
  ASSERT_FALSE(missing.ok());
  // This is the system's own text for a missing file.
  EXPECT_NE(missing.error().message().find("No such file"), std::string::npos);
}

}  // namespace
