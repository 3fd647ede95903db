#pragma once
// Stands for what AVPlayerItem does with a local file: reads it on a thread of its own and keeps
// a little of it decoded ahead of the player.
//
// The thread opens the file (libavformat), picks the best video and sound streams, opens their
// decoders and reports ready or failed; then it demuxes and decodes ahead: pictures go through
// swscale to 8-bit RGBA (scaled down to fit the largest side the GL textures take) into a small
// bounded queue, sound through swresample to 16-bit stereo at kSoundRate into a bounded sample
// queue. Times are in seconds from the file's start. A file without pictures or without sound
// simply has an empty queue for it; a file with neither fails.
//
// Reports (ready, failed, a read error before the end) reach the listener on the main thread
// through MainQueue, never after the decoder is gone.
//
// The player side (main thread) takes the picture that is due and reads sound. Both wait, up to
// a limit, until the decoder has what is asked or has reached the end, so a run on a stepped
// clock sees the same picture at the same time whatever the machine's speed.
//
// Threads: the decode thread and the main thread share the queues under one mutex; the status
// fields written before "ready" is posted are read only after it. The destructor stops and joins
// the thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmo::platform {

struct VideoPicture {
    double time = 0;      // when it shows, seconds from the start
    double duration = 0;  // how long it shows (0 when the file does not say)
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // top row first
};

class VideoDecoder {
public:
    enum class Event { Ready, Failed, FailedToPlayToEnd };
    static constexpr int kSoundRate = 44100;
    static constexpr int kSoundChannels = 2;

    // Nothing starts before start(). `path` is a local file: anything written as a URL (a
    // scheme and ":", "file:" aside) fails, since FFmpeg's own network protocols would fetch it
    // without the runtime's loader (no certificate checks, no cache); the game's videos are
    // downloaded first and played from their local copy.
    VideoDecoder(std::string path, int maxPictureSide);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Starts the thread; `listener` hears the reports on the main thread.
    void start(std::function<void(Event)> listener);

    // ---- After Ready (main thread) ---------------------------------------------------------
    double duration() const { return durationSeconds; }
    bool hasPictures() const { return videoStream >= 0; }
    bool hasSound() const { return soundStream >= 0; }
    // The picture size of the stream as it plays (after any scaling down).
    int pictureWidth() const { return outWidth; }
    int pictureHeight() const { return outHeight; }

    // Nobody listens to the sound (no source was free): the thread stops decoding it, so it
    // cannot hold the pictures up.
    void discardSound();
    // Drops everything decoded and goes on decoding from `seconds`: the thread seeks back to the
    // key frame before it and decodes forward, keeping nothing before the target.
    void seek(double seconds);
    // The latest picture whose time is at or before `seconds`, moved into `out`, with the ones
    // before it dropped. Waits up to `waitMillis` until the decoder holds a picture after
    // `seconds` or has reached the end. False when there is no new picture due.
    bool takePicture(double seconds, VideoPicture& out, int waitMillis);
    // Copies up to `frames` stereo frames; waits up to `waitMillis` until that many are decoded
    // or the end is reached. Returns the frames copied.
    size_t readSound(int16_t* out, size_t frames, int waitMillis);
    // The thread has read the whole file (since the last seek) and everything decoded is taken.
    bool drained();
    // The decode thread is at the end of the file and every sample was read.
    bool soundDrained();

    // For tests and the benchmark: what the thread spent, in nanoseconds, decoding and
    // converting pictures, and how many pictures it made.
    struct Costs {
        int64_t decodeNanos = 0;
        int64_t convertNanos = 0;
        int64_t pictures = 0;
    };
    Costs costs();

private:
    struct Demuxer;
    void run();
    void post(Event event);
    // Decode thread: what the queues allow next (called with the mutex held).
    bool wantsMore() const;

    const std::string path;
    const int maxSide;
    std::function<void(Event)> listener;
    // Cleared by the destructor on the main thread, where posted reports run: a report that
    // arrives after the decoder is gone finds it false.
    std::shared_ptr<bool> alive;

    // Set by the thread before Ready is posted.
    double durationSeconds = 0;
    int videoStream = -1;
    int soundStream = -1;
    int outWidth = 0;
    int outHeight = 0;

    std::mutex mutex;
    std::condition_variable produced;  // the thread added, ended or failed
    std::condition_variable consumed;  // the player took, sought or stopped
    std::deque<VideoPicture> pictures;
    // Pixel buffers the player handed back, for the next pictures: a fresh 720p buffer costs
    // its page faults on every picture.
    std::vector<std::vector<uint8_t>> spareBuffers;
    std::deque<int16_t> sound;         // interleaved stereo samples
    bool stopping = false;
    bool atEnd = false;
    bool seekPending = false;
    bool soundDiscarded = false;
    double seekTarget = 0;
    uint64_t seekSerial = 0;           // a seek's number: work read before it is dropped
    Costs spent;
    std::thread thread;
};

}  // namespace velmo::platform
