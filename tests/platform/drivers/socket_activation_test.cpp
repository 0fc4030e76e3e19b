// The connection systemd hands a service started for it: taken only when
// the variables are this process's, refused when it is no single
// connection, and the variables gone afterwards in every case.
#include "platform/drivers/socket_activation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

// Descriptor 3 as systemd leaves it, for one test; whatever the test
// program had there comes back afterwards.
class OnDescriptorThree {
 public:
  explicit OnDescriptorThree(int fd) : saved_(fd == 3 ? -1 : fcntl(3, F_DUPFD_CLOEXEC, 10)) {
    if (fd == 3) return;  // made there: descriptor 3 was free, and is again afterwards
    dup2(fd, 3);
    close(fd);
  }
  ~OnDescriptorThree() {
    if (saved_ >= 0) {
      dup2(saved_, 3);
      close(saved_);
    } else {
      close(3);
    }
  }

 private:
  int saved_;
};

void Announce(const std::string& pid, const std::string& fds) {
  setenv("LISTEN_PID", pid.c_str(), 1);
  setenv("LISTEN_FDS", fds.c_str(), 1);
  setenv("LISTEN_FDNAMES", "connection", 1);
}

bool Gone() { return !getenv("LISTEN_PID") && !getenv("LISTEN_FDS") && !getenv("LISTEN_FDNAMES"); }

std::string Me() { return std::to_string(getpid()); }

TEST(SocketActivation, OneConnectionForThisProcessIsDescriptorThree) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  close(pair[1]);
  OnDescriptorThree three(pair[0]);
  std::string error;
  Announce(Me(), "1");
  EXPECT_EQ(platform::TakeActivatedSocket(error), 3);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(Gone());
  // Taken once: the variables are gone, nothing is handed over twice.
  EXPECT_EQ(platform::TakeActivatedSocket(error), -1);
  EXPECT_EQ(error, "");
}

TEST(SocketActivation, WhatIsNotOneConnectionOfOursIsNotTaken) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  OnDescriptorThree three(listener);
  struct {
    std::string pid, fds, error;
  } cases[] = {
      {std::to_string(getppid()), "1", ""},  // meant for the process that started us
      {"", "1", ""},
      {Me(), "", ""},
      {Me(), "2", "socket activation handed over 2 sockets; the door takes one connection (Accept=yes)"},
      {Me(), "1", "socket activation handed over a listening socket; the door needs Accept=yes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("LISTEN_PID=" + c.pid + " LISTEN_FDS=" + c.fds);
    Announce(c.pid, c.fds);
    std::string error = "left over";
    EXPECT_EQ(platform::TakeActivatedSocket(error), -1);
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(Gone());
  }
}

}  // namespace
