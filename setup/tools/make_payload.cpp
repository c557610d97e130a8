// Writes the setup programs' payload files at build time:
//
//   make_payload zip <out.zip> <entry name>=<file> ...
//       a ZIP archive, every entry compressed with deflate, with the file's modification time
//       and, for executables, its Unix mode; entry names are taken as given. An argument
//       "@<folder>" adds every regular file in the sub-folders of <folder> (not the files
//       directly in it), named by their paths relative to <folder>, in name order.
//   make_payload bom <out.bom> <line> ...
//       a bill of materials: the lines ("name:ms ls") as UTF-16 little-endian text, each ended
//       by a line feed, no byte-order mark and no terminator.
//
// The output is written beside its final name and renamed over it; exit status 0 on success,
// 1 with a message on standard error otherwise.

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool Fail(const std::string& message) {
    std::cerr << "make_payload: " << message << '\n';
    return false;
}

bool AddEntry(zipFile zip, const std::string& name, const std::string& file) {
    struct stat info {};
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return Fail("cannot read " + file);
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        return Fail("cannot read " + file);
    }
    zip_fileinfo fileInfo{};
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    fileInfo.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    fileInfo.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    fileInfo.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    fileInfo.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    fileInfo.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    fileInfo.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    fileInfo.external_fa = static_cast<uLong>((S_IFREG | (info.st_mode & 0777)) << 16);
    const uLong madeByUnix = 3u << 8 | 20u;
    if (zipOpenNewFileInZip4_64(zip, name.c_str(), &fileInfo, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, 9, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, madeByUnix, 0, 0) != ZIP_OK) {
        return Fail("cannot add " + name);
    }
    const bool written =
        bytes.empty() ||
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    if (zipCloseFileInZip(zip) != ZIP_OK || !written) {
        return Fail("cannot write " + name);
    }
    return true;
}

bool AddTree(zipFile zip, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(folder);
        if (it->is_regular_file(error) && relative.has_parent_path()) {
            names.push_back(relative.generic_string());
        }
    }
    if (error) {
        return Fail("cannot list " + folder);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!AddEntry(zip, name, folder + "/" + name)) {
            return false;
        }
    }
    return true;
}

bool WriteZip(const std::string& temporary, int count, char** arguments) {
    zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        return Fail("cannot create " + temporary);
    }
    bool good = true;
    for (int i = 0; i < count && good; ++i) {
        const std::string argument = arguments[i];
        if (argument.size() > 1 && argument[0] == '@') {
            good = AddTree(zip, argument.substr(1));
            continue;
        }
        const std::size_t equals = argument.find('=');
        if (equals == std::string::npos || equals == 0) {
            good = Fail("expected <entry name>=<file>: " + argument);
            break;
        }
        good = AddEntry(zip, argument.substr(0, equals), argument.substr(equals + 1));
    }
    return zipClose(zip, nullptr) == ZIP_OK && good;
}

bool WriteBom(const std::string& temporary, int count, char** arguments) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        const std::string line = std::string(arguments[i]) + "\n";
        for (unsigned char c : line) {
            if (c >= 0x80) {
                return Fail("bill of materials lines are plain ASCII");
            }
            bytes += static_cast<char>(c);
            bytes += '\0';
        }
    }
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out.good() || Fail("cannot write " + temporary);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "zip") != 0 && std::strcmp(argv[1], "bom") != 0)) {
        std::cerr << "usage: make_payload zip <out.zip> <entry name>=<file>...\n"
                     "       make_payload bom <out.bom> <name:ms ls>...\n";
        return 1;
    }
    const std::string output = argv[2];
    const std::string temporary = output + ".partial";
    const bool zip = std::strcmp(argv[1], "zip") == 0;
    const bool good =
        zip ? WriteZip(temporary, argc - 3, argv + 3) : WriteBom(temporary, argc - 3, argv + 3);
    if (!good || std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
