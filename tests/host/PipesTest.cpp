/*
 * Checks that pipes are widened to the system's limit and that streams over such pipes lose,
 * repeat or reorder nothing. The first test compares what widening returns with the capacity seen
 * from both ends, and tries descriptors that are no pipes. The second sends a long text from a
 * writer thread through one pipe, an input stream, an output stream and a second pipe to a reader
 * thread. Main copies between the streams while both threads run, since a full pipe blocks its
 * writer until someone reads. End of file travels the same way, so each write end must be closed
 * before the threads are joined.
 */
#include <Tarsel/Core/DataInputFile.h>
#include <Tarsel/Core/DataOutputFile.h>
#include <Tarsel/Core/Pipes.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../support/TestFiles.h"

using namespace Tarsel;
using namespace Tarsel::Core;
using testing_support::TemporaryDirectory;

namespace {

// The limit comes from the kernel's own setting. If the file can't be read the result is 0, which
// the first test rejects before relying on it.
std::size_t PipeMaxSize() {
  std::size_t size = 0;
  std::ifstream("/proc/sys/fs/pipe-max-size") >> size;
  return size;
}

// Text whose every byte says where it is, across many pipes' worth.
std::string Numbered(std::size_t size) {
  // Counts upwards with a space after each number, or a line end after every multiple of 17, and
  // cuts at the size. Numbered(5) gives "0", a line end and "1 2".
  std::string text;
  for (std::size_t at = 0; text.size() < size; ++at)
    text += std::to_string(at) + (at % 17 == 0 ? "\n" : " ");
  text.resize(size);
  return text;
}

// Both ends, closed when done with.
class Pipe {
public:
  Pipe() { EXPECT_EQ(::pipe2(ends_, O_CLOEXEC), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  int Read() const { return ends_[0]; }
  int Write() const { return ends_[1]; }
  void CloseRead() { Close(ends_[0]); }
  void CloseWrite() { Close(ends_[1]); }

private:
  // Takes the end by reference and marks it closed. A second call, such as the destructor's after
  // an explicit close, then can't close a descriptor that has since been given the same number.
  static void Close(int& end) {
    if (end >= 0)
      ::close(end);
    end = -1;
  }
  int ends_[2] = {-1, -1};
};

} // namespace

TEST(Pipes, WidenAPipeFromEitherEndAndNothingElse) {
  const std::size_t most = PipeMaxSize();
  // Linux gives a new pipe 65536 bytes by default, so with a limit no higher the test couldn't
  // tell a widened pipe from an untouched one.
  ASSERT_GT(most, 65536u);
  for (const bool fromReadEnd : {true, false}) {
    Pipe pipe;
    EXPECT_EQ(WidenPipe(fromReadEnd ? pipe.Read() : pipe.Write()), most);
    // The capacity belongs to the pipe and not to a descriptor, so both ends must show it
    // whichever one was widened.
    EXPECT_EQ(PipeCapacity(pipe.Read()), most);
    EXPECT_EQ(PipeCapacity(pipe.Write()), most);
  }
  const TemporaryDirectory directory;
  directory.Write("file", "not a pipe");
  const int file = ::open((directory / "file").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  EXPECT_EQ(WidenPipe(file), 0u);
  EXPECT_EQ(PipeCapacity(file), 0u);
  ::close(file);
  EXPECT_EQ(WidenPipe(-1), 0u);
}

// Streams over wide pipes read and write in blocks of the pipe's size: every
// byte gets through, in order, whatever the steps of the reads and writes.
TEST(Pipes, StreamsCarryEveryByteThroughAWidePipe) {
  // Five full pipes and an odd rest, so the last read comes up shorter than the step.
  const std::string text = Numbered(5 * PipeMaxSize() + 12345);
  for (const std::size_t step : {std::size_t{1000}, std::size_t{65536}, std::size_t{3 << 20}}) {
    Pipe in;
    Pipe out;
    WidenPipe(in.Read());
    WidenPipe(out.Write());
    std::thread writer([&] {
      for (std::size_t at = 0; at < text.size();) {
        const ssize_t put = ::write(in.Write(), text.data() + at, std::min<std::size_t>(text.size() - at, 200000));
        ASSERT_GT(put, 0);
        at += static_cast<std::size_t>(put);
      }
      // Without this the input stream would wait for more and never see the end.
      in.CloseWrite();
    });
    std::string received;
    std::thread reader([&] {
      char buffer[70000];
      // Zero ends the loop, while an error of -1 enters it and fails the assertion.
      while (const ssize_t got = ::read(out.Read(), buffer, sizeof buffer)) {
        ASSERT_GT(got, 0);
        received.append(buffer, static_cast<std::size_t>(got));
      }
    });
    {
      const auto input = DataInputFile::FromDescriptor(in.Read(), ioPath("-"));
      const auto output = DataOutputFile::FromDescriptor(out.Write(), ioPath("-"));
      in.CloseRead();
      out.CloseWrite(); // the streams have descriptors of their own
      std::string buffer(step, '\0');
      bool window = false;
      while (const std::uint64_t got = input->Read(buffer.data(), step)) {
        // By Write and by Window, in turn, as the conversions write.
        window = !window;
        // The first block goes through Window, the next through Write. A block larger than a
        // window can hold goes through Write even on its turn.
        if (window && got <= DataOutputFile::kMaxWindow) {
          const auto room = output->Window(static_cast<std::size_t>(got));
          std::copy(buffer.data(), buffer.data() + got, room.data);
          ASSERT_EQ(output->Commit(static_cast<std::size_t>(got)), got);
        } else {
          ASSERT_EQ(output->Write(buffer.data(), got), got);
        }
      }
      output->Finish();
    }
    writer.join();
    reader.join();
    EXPECT_TRUE(received == text) << "in steps of " << step << ": " << received.size() << " of " << text.size()
                                  << " bytes";
  }
}
