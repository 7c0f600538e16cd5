// Signs update archives for the Updater.
//
//   UpdateSign keygen <secret key file>     makes a key pair: the secret key goes into the file (owner-only),
//                                           the public key (the installation's "Update Key") is printed
//   UpdateSign sign <secret key file> <archive>...
//                                           writes "<archive>.sig" beside each archive
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "Signature.h"

namespace {
// Its result is the exit status: 2 for a wrong command line, against 1 for a file or key that
// fails.
int usage()
{
    std::fprintf(stderr, "usage: UpdateSign keygen <secret key file>\n"
                         "       UpdateSign sign <secret key file> <archive>...\n");
    return 2;
}

// An empty file gives an empty string and counts as success.
bool readAll(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeAll(const std::string& path, const std::string& bytes, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    // One write call has to take all the bytes; a short count is a failure. The close stands first
    // in the result so that the descriptor is released either way, and its own error counts too.
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "keygen" && argc == 3) {
        UpdatePublicKey publicKey;
        UpdateSecretKey secretKey;
        MakeUpdateKeyPair(publicKey, secretKey);
        // The secret key is stored before the public key is printed, so a failed write never
        // leaves the user with a public key whose secret half is lost.
        if (!writeAll(argv[2], ToHex(secretKey.data(), secretKey.size()) + "\n", 0600)) {
            std::fprintf(stderr, "UpdateSign: cannot write %s\n", argv[2]);
            return 1;
        }
        std::printf("%s\n", ToHex(publicKey.data(), publicKey.size()).c_str());
        return 0;
    }
    if (command == "sign" && argc >= 4) {
        std::string text;
        UpdateSecretKey secretKey;
        if (!readAll(argv[2], text)) {
            std::fprintf(stderr, "UpdateSign: cannot read %s\n", argv[2]);
            return 1;
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // keygen ends the file with a line feed, taken off above together with a CR an editor may
        // have added, so that FromHex sees the digits alone.
        if (!FromHex(text, secretKey.data(), secretKey.size())) {
            std::fprintf(stderr, "UpdateSign: %s holds no secret key\n", argv[2]);
            return 1;
        }
        // The first failure ends the run and keeps what is done: with archives a, b and c and b
        // unreadable, a.sig exists and c is not touched.
        for (int i = 3; i < argc; ++i) {
            std::string archive;
            if (!readAll(argv[i], archive)) {
                std::fprintf(stderr, "UpdateSign: cannot read %s\n", argv[i]);
                return 1;
            }
            if (!writeAll(std::string(argv[i]) + ".sig", SignUpdate(archive, secretKey), 0644)) {
                std::fprintf(stderr, "UpdateSign: cannot write %s.sig\n", argv[i]);
                return 1;
            }
        }
        return 0;
    }
    // Also reached by a known command with the wrong number of arguments: "sign" with a key file
    // but no archive has argc 3, passes the first test and ends here.
    return usage();
}
