// Stand-in tool for the runner tests:
//   testtool exit N          exits with status N at once
//   testtool sleep MS        sleeps, then exits 0
//   testtool write BYTES     writes BYTES bytes of text to standard output
//   testtool drip N MS TEXT  writes TEXT N times, MS apart
//   testtool read N          reads standard input to its end, writes how many bytes

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char **argv)
{
    if (argc < 3)
        return 64;
#ifdef _WIN32
    // The bytes as written: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::string mode = argv[1];
    const long value = std::strtol(argv[2], nullptr, 10);
    if (mode == "exit")
        return int(value);
    if (mode == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(value));
        return 0;
    }
    if (mode == "write") {
        std::string block(65536, 'x');
        for (size_t i = 63; i < block.size(); i += 64)
            block[i] = '\n';
        for (long left = value; left > 0; left -= long(block.size()))
            std::fwrite(block.data(), 1, size_t(std::min<long>(left, long(block.size()))), stdout);
        return 0;
    }
    if (mode == "drip" && argc >= 5) {
        for (long i = 0; i < value; ++i) {
            std::fputs(argv[4], stdout);
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[3])));
        }
        return 0;
    }
    if (mode == "read") {
        size_t bytes = 0;
        while (std::fgetc(stdin) != EOF)
            ++bytes;
        std::printf("read %zu", bytes);
        return 0;
    }
    return 64;
}
