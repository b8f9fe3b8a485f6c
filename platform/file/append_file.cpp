/*
 * AppendFile remembers the path, device and inode of the file it opened. A later follow that is
 * given a matching stat() result keeps the descriptor and takes the new size. Otherwise it closes
 * and reopens, creating the file if absent. append writes until every byte is taken and adds their
 * count to size_. A move hands over the descriptor and leaves -1 in the source, so only one object
 * closes it.
 */
#include "platform/file/append_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kvt::file {

AppendFile::AppendFile(AppendFile&& other) noexcept
    : modoCriacao_(other.modoCriacao_),
      fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      dev_(other.dev_),
      ino_(other.ino_),
      size_(other.size_) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    // The own descriptor is closed before the other's is taken; the self-check keeps a self-move
    // from closing it.
    close();
    modoCriacao_ = other.modoCriacao_;
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    dev_ = other.dev_;
    ino_ = other.ino_;
    size_ = other.size_;
  }
  return *this;
}

void AppendFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
  size_ = 0;
}

bool AppendFile::follow(const std::string& path, const struct stat* status) {
  // The descriptor is kept only if one is open, the path text is the same and the device and inode
  // match. The size comes from status, so bytes others appended are counted.
  if (fd_ >= 0 && status && path == path_ && static_cast<std::uint64_t>(status->st_dev) == dev_ &&
      static_cast<std::uint64_t>(status->st_ino) == ino_) {
    size_ = static_cast<std::int64_t>(status->st_size);
    return true;
  }
  close();
  // O_APPEND puts every write at the current end even when other processes append to the same
  // file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, modoCriacao_);
  if (fd < 0) return false;
  struct stat st;
  // A name that leads to something other than a regular file is refused; nothing stays open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  path_ = path;
  dev_ = static_cast<std::uint64_t>(st.st_dev);
  ino_ = static_cast<std::uint64_t>(st.st_ino);
  size_ = static_cast<std::int64_t>(st.st_size);
  return true;
}

bool AppendFile::follow(const std::string& path) {
  struct stat st;
  // A failed stat passes null, which forces the reopen path (and creation).
  return follow(path, ::stat(path.c_str(), &st) == 0 ? &st : nullptr);
}

bool AppendFile::append(std::string_view bytes) {
  if (fd_ < 0) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
    // An interrupted write is retried; any other error or a zero-byte write lets the file go, so
    // the next follow reopens it.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close();
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  size_ += static_cast<std::int64_t>(bytes.size());
  return true;
}

}  // namespace kvt::file
