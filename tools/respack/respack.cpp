// Packs the program's own data files into a resource file at build time.
//
//   vx_respack OUTPUT.res ID=KIND:FILE ...
//
// KIND is XML (the file as it stands, as an XML entry), TEXT (the file as it stands, as a
// stream entry), NTV2 (a converted grid shift table stream, as it stands, listed in the file's
// inventory so that the object choice offers it to users), DDS (a DDS
// picture as it stands, as a texture entry), BMP (an uncompressed 24- or 32-bit BMP picture, as
// a plain bitmap entry of 32-bit pixels) or STRINGS (a "key;text" file in UTF-8, stored
// as a string table). The
// output is written to a temporary name and renamed, so a failed run never leaves a
// half-written file that the build would take as up to date.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/UBitmapBMP.h"
#include "core/UDataStream.h"
#include "core/UEncodingEncoder.h"
#include "resources/UResforgeInventory.h"
#include "resources/UResourceBitmap.h"
#include "resources/UResourceWrite.h"
#include "resources/UStringResource.h"

namespace {

int fail(const std::string& Amessage) {
    std::fprintf(stderr, "vx_respack: %s\n", Amessage.c_str());
    return 1;
}

bool readBytes(const std::string& Afilename, std::string& Abytes) {
    std::ifstream file(Afilename, std::ios::binary);
    if (!file) {
        return false;
    }
    Abytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

int32_t packOne(vx::TResourceWrite& Awriter, vx::TResforgeInventory& Ainventory, const std::string& Aspec,
                std::string& Aproblem) {
    const size_t equals = Aspec.find('=');
    const size_t colon = Aspec.find(':', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || colon == std::string::npos || equals == 0) {
        Aproblem = "expected ID=KIND:FILE, got \"" + Aspec + "\"";
        return -1;
    }
    const std::string id = Aspec.substr(0, equals);
    const std::string kind = Aspec.substr(equals + 1, colon - equals - 1);
    const std::string filename = Aspec.substr(colon + 1);
    std::string bytes;
    if (!readBytes(filename, bytes)) {
        Aproblem = "cannot read \"" + filename + "\"";
        return -1;
    }
    Aproblem = "cannot write entry \"" + id + "\"";
    if (kind == "XML" || kind == "TEXT" || kind == "NTV2") {
        const uint16_t type = kind == "XML"    ? vx::RES_TYPE_XML
                              : kind == "NTV2" ? vx::RES_TYPE_NTV2TABLE
                                               : vx::RES_TYPE_STREAM;
        // Users choose grid shift tables by what the inventory lists, in a folder of their own.
        if (type == vx::RES_TYPE_NTV2TABLE)
            Ainventory.addEntry(id, "Grid shift tables\\", type);
        return Awriter.writePacked(id, bytes.data(), static_cast<int32_t>(bytes.size()), type, 0);
    }
    if (kind == "DDS") {
        // A texture entry that is no picture would only fail when a scene first shows it.
        constexpr size_t headerSize = 4 + 124;
        if (bytes.size() < headerSize || bytes.compare(0, 4, "DDS ") != 0) {
            Aproblem = "\"" + filename + "\" is no DDS picture";
            return -1;
        }
        return Awriter.writePacked(id, bytes.data(), static_cast<int32_t>(bytes.size()), vx::RES_TYPE_DDS, 0);
    }
    if (kind == "BMP") {
        // Four bytes a pixel, so that no row carries the file's padding into the entry.
        vx::TBitmapBMP bitmap;
        if (bitmap.load(filename, true) != 0) {
            Aproblem = "\"" + filename + "\" is no uncompressed 24- or 32-bit BMP picture";
            return -1;
        }
        vx::TResourceBitmapMemory entry(bitmap);
        return Awriter.writeBMP(id, entry, vx::RES_TYPE_BMP, 0);
    }
    if (kind == "STRINGS") {
        vx::TDBStringResource table;
        table.addText(bytes, vx::STRING_FILE_UTF8, true);
        if (table.maxind() == 0) {
            Aproblem = "\"" + filename + "\" holds no texts";
            return -1;
        }
        vx::TDataStreamHeap stream;
        table.writeToStream(stream);
        return Awriter.writePacked(id, stream.stream(), static_cast<int32_t>(stream.getSize()),
                                   vx::RES_TYPE_STRING, 0);
    }
    Aproblem = "unknown kind \"" + kind + "\"";
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return fail("usage: vx_respack OUTPUT.res ID=KIND:FILE ...");
    }
    const std::string output = argv[1];
    const std::string temporary = output + ".part";
    {
        vx::TResourceWrite writer;
        writer.newFile(temporary, 1, 0);
        vx::TResforgeInventory inventory;
        inventory.newInventory(std::filesystem::path(output).filename().string(), "");
        for (int i = 2; i < argc; ++i) {
            std::string problem;
            if (packOne(writer, inventory, argv[i], problem) != 0) {
                writer.close();
                std::filesystem::remove(temporary);
                return fail(problem);
            }
        }
        // An inventory only where something is listed in it, as its last entry.
        const bool listed = inventory.getRoot()->getChildCount() > 0;
        if ((listed && inventory.write(writer, vx::TEncodingEncoder::getDefaultEncoding()) != 0) ||
            writer.close() != 0) {
            std::filesystem::remove(temporary);
            return fail("cannot write \"" + temporary + "\"");
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, output, error);
    return error ? fail("cannot rename to \"" + output + "\": " + error.message()) : 0;
}
