/* long_string_test.cpp - the builder on a string past 4 GiB: its index into
 * the string must reach the NUL of a string of any length, past the points
 * where a 32-bit index overflows, signed (2 GiB) or unsigned (4 GiB).
 *
 * Such a string costs almost no memory here: one 1 MiB piece of filler is
 * mapped over and over across one range of addresses, so the filler's pages
 * are held once. Where that cannot be done the string is one plain
 * allocation, as large as itself. Where neither can be had (an address-space
 * limit such as `ulimit -v`, or too little memory), the test is skipped and
 * says why. */

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <cerrno>
#include <fstream>

#include <sys/mman.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <btree/binary_tree.h>

#include "tree_shape.h"

namespace {

/* A string of 'head', then 'filler' bytes 'x', then 'tail' and its NUL, held
 * for as long as the object lives. When it cannot be made, Text() is null and
 * Why() says what failed. */
class LongString {
  public:
    LongString(const std::string &head, std::size_t filler, const std::string &tail)
        : size_(head.size() + filler + tail.size() + 1)
    {
        char *s = Make();
        if (s == nullptr)
            return;
        std::memcpy(s, head.data(), head.size());
        std::memcpy(s + size_ - 1 - tail.size(), tail.data(), tail.size());
        s[size_ - 1] = '\0';
        text_ = s;
    }

    ~LongString()
    {
        Unmap();
        delete[] plain_;
    }

    LongString(const LongString &) = delete;
    LongString &operator=(const LongString &) = delete;

    const char *Text() const
    {
        return text_;
    }
    const std::string &Why() const
    {
        return why_;
    }

  private:
    static const std::size_t Piece = std::size_t{1} << 20;

    /* The string as one allocation, all of it filler at first. */
    char *Allocate()
    {
#if defined(__linux__)
        /* Linux grants more than it has (overcommit), so the allocation
         * would succeed and the filling of it meet the OOM killer: the
         * memory is asked of what the system says it has free, with room
         * left for the rest of the machine. */
        const std::size_t margin = std::size_t{512} << 20;
        const std::size_t available = AvailableMemory();
        if (available < margin || available - margin < size_) {
            why_ += "only " + std::to_string(available) + " bytes of memory are available, " +
                    "too few for a plain allocation of the " + std::to_string(size_) +
                    " bytes of the string";
            return nullptr;
        }
#endif
        plain_ = new (std::nothrow) char[size_];
        if (plain_ == nullptr) {
            why_ += "cannot allocate the " + std::to_string(size_) + " bytes of the string";
            return nullptr;
        }
        std::memset(plain_, 'x', size_);
        return plain_;
    }

    std::size_t Pieces() const
    {
        return (size_ + Piece - 1) / Piece;
    }

#if defined(_WIN32) || defined(__linux__)
    /* The string mapped, or else allocated. */
    char *Make()
    {
        char *s = Map();
        if (s != nullptr)
            return s;
        Unmap();
        return Allocate();
    }
#else
    char *Make()
    {
        return Allocate();
    }
    void Unmap() {}
#endif

#if defined(_WIN32)
    /* The string as views of one 1 MiB section of filler, side by side in a
     * range found free: the first and the last view are copy-on-write, as
     * they get the head and the tail. Windows cannot map into a range it
     * holds reserved, so the range is released just before; a view that
     * cannot be put in its place leaves the plain allocation to be tried. */
    char *Map()
    {
        section_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      static_cast<DWORD>(Piece), nullptr);
        if (section_ == nullptr)
            return nullptr;
        void *fill = MapViewOfFile(section_, FILE_MAP_WRITE, 0, 0, Piece);
        if (fill == nullptr)
            return nullptr;
        std::memset(fill, 'x', Piece);
        UnmapViewOfFile(fill);

        const std::size_t pieces = Pieces();
        char *range =
            static_cast<char *>(VirtualAlloc(nullptr, pieces * Piece, MEM_RESERVE, PAGE_NOACCESS));
        if (range == nullptr)
            return nullptr;
        VirtualFree(range, 0, MEM_RELEASE);
        for (std::size_t i = 0; i < pieces; i++) {
            const bool edge = i == 0 || i == pieces - 1;
            void *view = MapViewOfFileEx(section_, edge ? FILE_MAP_COPY : FILE_MAP_READ, 0, 0,
                                         Piece, range + i * Piece);
            if (view == nullptr)
                return nullptr;
            views_.push_back(view);
        }
        return range;
    }

    void Unmap()
    {
        for (void *view : views_)
            UnmapViewOfFile(view);
        views_.clear();
        if (section_ != nullptr)
            CloseHandle(section_);
        section_ = nullptr;
    }

    HANDLE section_ = nullptr;
    std::vector<void *> views_;
#elif defined(__linux__)
    /* The string as 1 MiB pieces of one filler file, each mapped in its place
     * in one reserved range; the first and the last piece are private copies,
     * as they get the head and the tail. Null with Why() set when it cannot
     * be done, the mappings would be more than the system allows a process
     * (vm.max_map_count) among them; the plain allocation is tried then. */
    char *Map()
    {
        const std::size_t pieces = Pieces();
        long max_maps = 0;
        std::ifstream("/proc/sys/vm/max_map_count") >> max_maps;
        /* Room is left for the mappings the process has already. */
        if (max_maps < 0 || pieces + 1000 > static_cast<std::size_t>(max_maps)) {
            why_ = "vm.max_map_count (" + std::to_string(max_maps) + ", 0 if unreadable) allows " +
                   "too few mappings for the " + std::to_string(pieces) +
                   " pieces of the string, and ";
            return nullptr;
        }

        fd_ = memfd_create("btree-filler", MFD_CLOEXEC);
        if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(Piece)) != 0)
            return Failed("cannot make the filler file");
        void *fill = mmap(nullptr, Piece, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (fill == MAP_FAILED)
            return Failed("cannot map the filler file");
        std::memset(fill, 'x', Piece);
        munmap(fill, Piece);

        range_size_ = pieces * Piece;
        void *range = mmap(nullptr, range_size_, PROT_NONE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED)
            return Failed("cannot reserve " + std::to_string(range_size_) +
                          " bytes of address space for the string");
        range_ = static_cast<char *>(range);
        for (std::size_t i = 0; i < pieces; i++) {
            const bool edge = i == 0 || i == pieces - 1;
            void *at = mmap(range_ + i * Piece, Piece, edge ? PROT_READ | PROT_WRITE : PROT_READ,
                            (edge ? MAP_PRIVATE : MAP_SHARED) | MAP_FIXED | MAP_POPULATE, fd_, 0);
            if (at == MAP_FAILED)
                return Failed("cannot map piece " + std::to_string(i) + " of the string");
        }
        return range_;
    }

    /* The memory the system says it can give without swapping, in bytes
     * (MemAvailable in /proc/meminfo); 0 if it does not say. */
    static std::size_t AvailableMemory()
    {
        std::ifstream meminfo("/proc/meminfo");
        std::string name;
        std::size_t kib = 0;
        while (meminfo >> name >> kib) {
            if (name == "MemAvailable:")
                return kib * 1024;
            meminfo.ignore(256, '\n');
        }
        return 0;
    }

    /* Notes why the mapping failed, for the message should the plain
     * allocation fail too. */
    char *Failed(const std::string &what)
    {
        why_ = what + " (" + std::strerror(errno) + "), and ";
        return nullptr;
    }

    void Unmap()
    {
        if (range_ != nullptr)
            munmap(range_, range_size_);
        range_ = nullptr;
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
    char *range_ = nullptr;
    std::size_t range_size_ = 0;
#endif

    std::size_t size_;
    const char *text_ = nullptr;
    char *plain_ = nullptr;
    std::string why_;
};

/* The head opens 60 parentheses that hold no node, then builds A(B); the
 * filler's values have no node to take them, and the "(C)" at the end still
 * opens B, the node made last. An index that wraps around to the start reads
 * the head again and opens 60 more, past MaxNesting, which ends the build
 * without C: so a wrapped index fails here after one pass over the string,
 * instead of reading it for ever. */
TEST(CreateBTree, ReadsAStringPast4GiBToItsEnd)
{
    const LongString str(std::string(60, '(') + "A(B)", (std::size_t{1} << 32) + 1, "(C)");
    if (str.Text() == nullptr)
        GTEST_SKIP() << str.Why();
    TreeNode *bt = nullptr;

    CreateBTree(bt, str.Text());
    EXPECT_EQ(Shape(bt), "A(B(C,),)");
    DestroyBTree(bt);
}

} // namespace
