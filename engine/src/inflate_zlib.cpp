// Inflating through zlib, as the stream comes.
#include <zlib.h>

#include <array>
#include <climits>

#include "inflate.h"

namespace engine {

namespace {

// One z_stream lives across feed() calls, so a stream may be cut anywhere between them. status_
// works as a latch: once it leaves Going, later input is dropped and the same answer comes back.
class ZlibInflater final : public Inflater {
  public:
    ZlibInflater(InflateFormat format, std::size_t limit) : limit_(limit) {
        // 15 window bits; +16 asks for a gzip wrapper instead of a zlib one.
        ok_ = inflateInit2(&zs_, format == InflateFormat::Gzip ? 15 + 16 : 15) == Z_OK;
    }
    ~ZlibInflater() override {
        if (ok_) inflateEnd(&zs_);
    }
    // A copy would share zlib's internal state with the original, and both destructors would end
    // it.
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    Status feed(std::span<const std::uint8_t> input, const Sink& sink) override {
        if (!ok_) status_ = Status::Damaged;
        while (status_ == Status::Going && !input.empty()) {
            // avail_in is a uInt, so a longer span goes in slices. When run() returns with status_
            // still Going, the slice is used up, so next_in may move on.
            const std::size_t n = std::min<std::size_t>(input.size(), UINT_MAX);
            zs_.next_in = const_cast<Bytef*>(input.data());
            zs_.avail_in = uInt(n);
            run(sink);
            input = input.subspan(n);
        }
        return status_;
    }

    Status finish(const Sink&) override {
        // run() passes output on during each feed(), so nothing is left to flush here. Still Going
        // means the end of the stream was not reached.
        if (status_ == Status::Going) status_ = Status::CutShort;
        return status_;
    }

  private:
    void run(const Sink& sink) {
        std::array<std::uint8_t, 16384> chunk;
        while (status_ == Status::Going) {
            zs_.next_out = chunk.data();
            zs_.avail_out = uInt(chunk.size());
            const int rc = inflate(&zs_, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress was possible. If a feed yields exactly 16384
            // bytes, the loop goes round again, gets this code with nothing produced, and returns
            // to wait for input.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                status_ = Status::Damaged;
                return;
            }
            const std::size_t produced = chunk.size() - zs_.avail_out;
            // out_ stays at or below limit_, so the subtraction cannot wrap. With a limit of
            // 20000, a first full chunk leaves 3616; a second of 4000 is TooLarge and none of it
            // reaches the sink.
            if (produced > limit_ - out_) {
                status_ = Status::TooLarge;
                return;
            }
            out_ += produced;
            if (produced > 0 && !sink(std::span(chunk.data(), produced))) {
                status_ = Status::Stopped;
                return;
            }
            if (rc == Z_STREAM_END) {
                status_ = Status::Ended;
                return;
            }
            // Room left in the output: all the input is taken; the rest comes with more.
            if (zs_.avail_out != 0) return;
        }
    }

    z_stream zs_{};
    bool ok_ = false;
    std::size_t limit_ = 0;
    std::size_t out_ = 0;
    Status status_ = Status::Going;
};

}  // namespace

std::unique_ptr<Inflater> makeZlibInflater(InflateFormat format, std::size_t limit) {
    return std::make_unique<ZlibInflater>(format, limit);
}

std::uint32_t zlibCrc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    // The running crc carries over from slice to slice. An empty span gives crc back unchanged
    // without calling zlib, which answers a null pointer with 0.
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), UINT_MAX);
        crc = std::uint32_t(::crc32(crc, bytes.data(), uInt(n)));
        bytes = bytes.subspan(n);
    }
    return crc;
}

}  // namespace engine
