// Pictures decoded on a helper thread while a form loads. The pictures of a form's hidden picture
// boxes are there to be saved or shown later; while the form's window is made and its Load event
// runs (for the viewer: the OpenGL driver loading), one helper thread decodes them into the image
// that SavePicture writes, largest first. The helper runs no code of the program and touches no
// X or GL state; nothing else of the layer runs off the program's one thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/picture.h"

namespace plat {

class decode_ahead {
public:
    explicit decode_ahead(std::vector<std::span<const std::uint8_t>> jpegs);
    // Lets the picture in hand finish, then drops every image that nobody took.
    ~decode_ahead();
    decode_ahead(const decode_ahead&) = delete;
    decode_ahead& operator=(const decode_ahead&) = delete;

private:
    enum class state { waiting, decoding, done, taken };
    struct entry {
        std::span<const std::uint8_t> jpeg;
        state now = state::waiting;
        bmp_file_image image;  // empty when the data could not be decoded
    };
    void run();
    friend bmp_file_image take_decoded_ahead(std::span<const std::uint8_t> jpeg);

    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<entry> entries_;
    bool stopping_ = false;
    decode_ahead* outer_ = nullptr;  // a form loaded inside another's Load
    std::thread helper_;
};

// The image of these JPEG bytes (the same data, not a copy of them) when a live decode_ahead was
// given them, waiting for the helper if need be; the largest picture comes first, so the one
// waited for is rarely behind another. Empty once taken, for data that did not decode (the caller
// decodes them itself and meets the error there) and for pictures no decode_ahead was given.
bmp_file_image take_decoded_ahead(std::span<const std::uint8_t> jpeg);

}  // namespace plat
