#include "platform/decode_ahead.h"

#include <algorithm>
#include <system_error>

namespace plat {

namespace {
decode_ahead* innermost = nullptr;  // only the program's thread reads or writes it
}

decode_ahead::decode_ahead(std::vector<std::span<const std::uint8_t>> jpegs) : outer_(innermost) {
    std::ranges::sort(jpegs, std::greater{}, &std::span<const std::uint8_t>::size);
    for (const auto& jpeg : jpegs)
        if (!jpeg.empty()) entries_.push_back(entry{jpeg, state::waiting, {}});
    if (!entries_.empty()) try {
            helper_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            entries_.clear();  // no helper: every picture is decoded where it is used, as without one
        }
    // Linked last: a constructor that throws leaves no pointer to itself behind.
    innermost = this;
}

decode_ahead::~decode_ahead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (helper_.joinable()) helper_.join();
    innermost = outer_;
}

void decode_ahead::run() {
    for (std::size_t i = 0;; ++i) {
        std::span<const std::uint8_t> jpeg;
        {
            const std::lock_guard lock(mutex_);
            while (i < entries_.size() && entries_[i].now != state::waiting) ++i;
            if (stopping_ || i == entries_.size()) return;
            entries_[i].now = state::decoding;
            jpeg = entries_[i].jpeg;
        }
        bmp_file_image image;
        try {
            image = make_bmp_file_image(picture(jpeg));
        } catch (...) {
            // Left empty: the caller decodes it again and meets the error itself.
        }
        {
            const std::lock_guard lock(mutex_);
            entries_[i].image = std::move(image);
            entries_[i].now = state::done;
        }
        done_.notify_all();
    }
}

bmp_file_image take_decoded_ahead(std::span<const std::uint8_t> jpeg) {
    for (decode_ahead* ahead = innermost; ahead; ahead = ahead->outer_) {
        std::unique_lock lock(ahead->mutex_);
        for (auto& e : ahead->entries_) {
            if (e.jpeg.data() != jpeg.data() || e.jpeg.size() != jpeg.size()) continue;
            if (e.now == decode_ahead::state::taken) return {};
            ahead->done_.wait(lock, [&] { return e.now == decode_ahead::state::done; });
            e.now = decode_ahead::state::taken;
            return std::move(e.image);
        }
    }
    return {};
}

}  // namespace plat
