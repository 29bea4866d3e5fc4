// The floor a data-file load is measured against: read the file in one go,
// parse it in place with pugixml (the reader's options, bytes as they are)
// and touch every attribute of every element. Prints a checksum so nothing
// is optimised away.
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: parse_inplace_baseline FILE\n", stderr);
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer.get() + done, size - done);
        if (n <= 0) {
            std::perror(argv[1]);
            return 1;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);

    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(buffer.get(), size, pugi::parse_minimal, pugi::encoding_utf8)) {
        std::fputs("not XML\n", stderr);
        return 1;
    }
    std::size_t checksum = 0;
    struct Walker : pugi::xml_tree_walker {
        std::size_t* sum;
        bool for_each(pugi::xml_node& node) override
        {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                *sum += std::strlen(a.value()) + static_cast<unsigned char>(a.name()[0]);
            return true;
        }
    } walker;
    walker.sum = &checksum;
    doc.traverse(walker);
    std::printf("%zu\n", checksum);
    return 0;
}
