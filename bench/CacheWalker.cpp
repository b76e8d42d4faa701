// Walks a buffer far larger than the processor's caches, one write per cache line, until
// killed: beside a measured program it keeps the shared caches cold.
#include <cstddef>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
    std::vector<unsigned char> buffer(megabytes << 20, 1);
    volatile unsigned char* p = buffer.data();
    for (;;)
        for (std::size_t i = 0; i < buffer.size(); i += 64)
            p[i] = static_cast<unsigned char>(p[i] + 1);
}
