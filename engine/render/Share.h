#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Texture;

// The share sheet. One process-wide slot holds the image to share.
//
// A desktop has no share sheet: sharing writes the image as a PNG into the user's pictures folder
// ($XDG_PICTURES_DIR, else ~/Pictures), named by date and time, and opens it with the default viewer
// through the platform's URL call (never a shell). While the services are fakes (tests), nothing is
// opened, and a file is written only into a directory the test has given; each share is recorded.
class Share {
public:
    struct Record {
        std::shared_ptr<Texture> image;
        std::string text;
        // The file written; empty when there was no image or it could not be written.
        std::filesystem::path file;
    };

    static void SetImage(std::shared_ptr<Texture> image);
    static const std::shared_ptr<Texture>& Image();
    // Shares the slot's image with `text`. Without an image there is nothing to share.
    static void Open(const std::string& text);

    // $XDG_PICTURES_DIR when it is an absolute path, else $HOME/Pictures; the test's directory when
    // one is set.
    static std::filesystem::path PicturesDirectory();
    static void SetDirectoryForTests(std::filesystem::path directory);
    // "Ironhull 2026-12-26 20-15-03.png" in `directory`, with " (2)" and up added when taken.
    static std::filesystem::path FileNameFor(const std::filesystem::path& directory);
    // Writes `image` as a PNG; false (and a log line) when it cannot.
    static bool WritePng(const Texture& image, const std::filesystem::path& file);
    // A file:// address for an absolute path, every byte outside the unreserved set percent-encoded.
    static std::string FileUrl(const std::filesystem::path& file);

    static const std::vector<Record>& Shared();
    static void Reset();
};

// The share service's object: made from its template, kept across loads, with the template's text.
class ShareService : public Component {
public:
    std::string text;
    void OpenShare();
};

} // namespace engine
