// Running out of memory for a frame ends the program with the heap error report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include <unistd.h>

#include "screen/frames.h"

namespace {
int FailAllocationsFrom = -1;  // the nothrow allocation, counted from 0, that fails; -1 none
int Allocations = 0;
int Releases = 0;
}  // namespace

// The frames are the program's only allocations; this binary can make them fail.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (FailAllocationsFrom >= 0 && Allocations++ >= FailAllocationsFrom) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  if (p) ++Releases;
  std::free(p);
}

namespace {

TEST(FramesMemory, BothFramesAreAllocated) {
  AllocateFrames();
  ASSERT_NE(PictureBuffer, nullptr);
  ASSERT_NE(BackBuffer, nullptr);
  PictureBuffer[FrameSize - 1] = 1;
  BackBuffer[FrameSize - 1] = 2;
  EXPECT_EQ(PictureBuffer[FrameSize - 1], 1);
}

// Every run allocates its frames: the ones before are released, the new ones cleared.
TEST(FramesMemory, EachAllocationReleasesTheFramesBefore) {
  AllocateFrames();
  PictureBuffer[0] = 5;
  BackBuffer[FrameSize - 1] = 6;
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    const int releasedBefore = Releases;
    AllocateFrames();
    EXPECT_EQ(Releases - releasedBefore, 2);
    EXPECT_EQ(PictureBuffer[0], 0);
    EXPECT_EQ(BackBuffer[FrameSize - 1], 0);
    PictureBuffer[0] = 5;
  }
}

TEST(FramesMemoryDeathTest, EitherFrameMissingIsRuntimeError203) {
  for (int failing : {0, 1}) {
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);  // the report and the plain line, in this order
          FailAllocationsFrom = failing;
          Allocations = 0;
          AllocateFrames();
        },
        ::testing::ExitedWithCode(203), "^Runtime error 203 at [^\r\n]+\\.\r\nvarnok: there is not enough memory\n$")
        << "allocation " << failing;
  }
}

}  // namespace
