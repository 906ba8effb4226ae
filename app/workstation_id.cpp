// Workstation identifier kept in the file "workstation_id" of the data folder.
#include "app/workstation_id.hpp"

#include <sodium.h>

#include <fstream>
#include <regex>

namespace orvessa {

std::string workstation_id(const std::filesystem::path& data_folder) {
    std::filesystem::path file = data_folder / "workstation_id";
    static const std::regex valid("WS-[0-9A-F]{16}");
    {
        std::ifstream in(file);
        std::string stored;
        // The whole line must match; a missing, cut-off or altered identifier falls through and is
        // replaced by a new one.
        if (in && std::getline(in, stored) && std::regex_match(stored, valid)) return stored;
    }
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    static const char* hex = "0123456789ABCDEF";
    std::string id = "WS-";
    for (unsigned char b : bytes) {
        // High half first: byte 0x3F adds "3" then "F", so 8 bytes give 16 digits.
        id += hex[b >> 4];
        id += hex[b & 15];
    }
    std::filesystem::create_directories(data_folder);
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << id << "\n";
        // Flushing here brings out a write error, such as a full disk, before the rename.
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    // The temporary file is closed by now and lies in the same folder, so the rename puts a
    // complete file in place.
    std::filesystem::rename(temporary, file);
    return id;
}

}  // namespace orvessa
