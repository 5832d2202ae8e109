// A file system that passes every call through to a folder and refuses every flag of a rename
// with EINVAL, as network file systems do for RENAME_NOREPLACE: the export's names must then be
// taken by a hard link, which never replaces a name either.
//
// A file owned by nobody (65534) stands for one that another station has just made on the
// share: the lookups here do not see it yet, as a share's cache would not, so only the server
// (the folder underneath) can refuse its name.
//
//     rename_flags_refused_fs BACKING_FOLDER MOUNT_POINT
//
// Stays in the foreground, single-threaded, until MOUNT_POINT is unmounted. Needs the right to
// mount (root, in the test's own mount namespace).

#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>

namespace {

std::string backing;

std::string real(const char* path) {
    return backing + path;
}

int result(int r) {
    return r < 0 ? -errno : r;
}

constexpr uid_t kAnotherStation = 65534;

int getattrOp(const char* path, struct stat* st, fuse_file_info* /*fi*/) {
    if (::lstat(real(path).c_str(), st) != 0) {
        return -errno;
    }
    return st->st_uid == kAnotherStation ? -ENOENT : 0;
}

int readdirOp(const char* path, void* buf, fuse_fill_dir_t fill, off_t /*offset*/,
              fuse_file_info* /*fi*/, fuse_readdir_flags /*flags*/) {
    DIR* dir = ::opendir(real(path).c_str());
    if (!dir) {
        return -errno;
    }
    while (dirent* entry = ::readdir(dir)) {
        fill(buf, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    }
    ::closedir(dir);
    return 0;
}

int createOp(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = ::open(real(path).c_str(), fi->flags, mode);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int openOp(const char* path, fuse_file_info* fi) {
    const int fd = ::open(real(path).c_str(), fi->flags);
    if (fd < 0) {
        return -errno;
    }
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int readOp(const char* /*path*/, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    return result(static_cast<int>(::pread(static_cast<int>(fi->fh), buf, size, offset)));
}

int writeOp(const char* /*path*/, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    return result(static_cast<int>(::pwrite(static_cast<int>(fi->fh), buf, size, offset)));
}

int fsyncOp(const char* /*path*/, int /*datasync*/, fuse_file_info* fi) {
    return result(::fsync(static_cast<int>(fi->fh)));
}

int releaseOp(const char* /*path*/, fuse_file_info* fi) {
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int renameOp(const char* from, const char* to, unsigned int flags) {
    if (flags != 0) {
        return -EINVAL;
    }
    return result(::rename(real(from).c_str(), real(to).c_str()));
}

int linkOp(const char* from, const char* to) {
    return result(::link(real(from).c_str(), real(to).c_str()));
}

int unlinkOp(const char* path) {
    return result(::unlink(real(path).c_str()));
}

int mkdirOp(const char* path, mode_t mode) {
    return result(::mkdir(real(path).c_str(), mode));
}

int rmdirOp(const char* path) {
    return result(::rmdir(real(path).c_str()));
}

int truncateOp(const char* path, off_t size, fuse_file_info* /*fi*/) {
    return result(::truncate(real(path).c_str(), size));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s BACKING_FOLDER MOUNT_POINT\n", argv[0]);
        return 2;
    }
    backing = argv[1];
    fuse_operations ops{};
    ops.getattr = getattrOp;
    ops.readdir = readdirOp;
    ops.create = createOp;
    ops.open = openOp;
    ops.read = readOp;
    ops.write = writeOp;
    ops.fsync = fsyncOp;
    ops.release = releaseOp;
    ops.rename = renameOp;
    ops.link = linkOp;
    ops.unlink = unlinkOp;
    ops.mkdir = mkdirOp;
    ops.rmdir = rmdirOp;
    ops.truncate = truncateOp;
    char* fuseArgs[] = {argv[0], const_cast<char*>("-f"), const_cast<char*>("-s"), argv[2]};
    return fuse_main(4, fuseArgs, &ops, nullptr);
}
