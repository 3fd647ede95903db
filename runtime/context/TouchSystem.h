#pragma once
// Touch input: turns the platform's touch callbacks on the GL view into "onTouch" events for the
// scripts. Each finger gets a small stable script id (the index of its record; records are reused
// lowest first once a finger lifts), positions are in points of the GL view, and the events are
// 0 begin, 1 end, 2 move, 3 cancel and 4 tap (a touch shorter than 0.5 s that stayed inside a
// 10-point box while it was the only finger down).
//
// Moves are the only events limited: 10 ms of script time per frame, measured around each move
// dispatch on the steady clock of platform::Clock::current(). Once a frame has spent it, later moves are
// held (each finger keeps only its latest position) and sent as one move event at the start of
// the next tick, before "onTick". A move of less than 0.01 points in both axes sends nothing.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmo {

class NativeContext;

// The touches of one platform callback: parallel arrays of platform ids, positions (pixels of the
// GL view) and timestamps (seconds). Up to 10 touches live inside the object.
class TouchList {
public:
    static constexpr size_t kInline = 10;

    explicit TouchList(size_t count);
    ~TouchList();
    TouchList(const TouchList&) = delete;
    TouchList& operator=(const TouchList&) = delete;

    void set(size_t index, uint64_t platformId, float x, float y, double timestamp);

    size_t count;
    uint64_t* ids;
    float* xs;
    float* ys;
    double* timestamps;

private:
    uint64_t inlineIds[kInline];
    float inlineXs[kInline];
    float inlineYs[kInline];
    double inlineTimestamps[kInline];
};

enum TouchEventType : int {
    kTouchBegin = 0,
    kTouchEnd = 1,
    kTouchMove = 2,
    kTouchCancel = 3,
    kTouchTap = 4,
};

class TouchSystem {
public:
    static constexpr double kMoveBudgetMs = 10.0;
    static constexpr float kMoveThreshold = 0.01f;  // points
    static constexpr double kTapSeconds = 0.5;
    static constexpr float kTapBox = 10.0f;  // points

    explicit TouchSystem(NativeContext* context);

    // Enables the system with a fresh budget and no records.
    bool init();

    // Each divides the positions by the device pixel ratio first; the ids of `list` are replaced
    // by script ids where a record is found or made. Nothing while disabled.
    void touchesBegan(TouchList& list);
    void touchesMoved(TouchList& list);
    void touchesEnded(TouchList& list);
    void touchesCancelled(TouchList& list);
    // Start of each tick: a new budget, and the held moves sent as one event.
    void flushPendingMoves();
    // Every finger down gets a cancel at its last position (the application left the foreground).
    void cancelAll();

    uint32_t getActiveCount() const { return activeCount; }
    bool isSingleTouch() const { return singleTouch; }
    bool areMovesHeld() const { return movesHeld; }
    double getMoveBudgetMs() const { return moveBudgetMs; }

private:
    struct Record {
        uint64_t platformId = 0;
        uint64_t scriptId = 0;
        float x = 0, y = 0;
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        bool movePending = false;
        bool active = false;
        double beginTime = 0;
    };

    Record* findOrAddTouch(uint64_t platformId, bool create, bool& created);
    void startRecord(Record& record, float x, float y, double timestamp);
    static void growBox(Record& record, float x, float y);
    void toPoints(TouchList& list) const;
    void send(int type, size_t count, const uint64_t* ids, const float* xs, const float* ys);
    void sendOne(int type, const Record& record, float x, float y);
    // A move dispatch whose duration is taken from the frame's budget.
    void sendTimedMove(size_t count, const uint64_t* ids, const float* xs, const float* ys);

    bool enabled = false;
    NativeContext* context;
    std::vector<Record> records;
    uint32_t activeCount = 0;
    bool singleTouch = false;
    bool movesHeld = false;
    double moveBudgetMs = kMoveBudgetMs;
};

}  // namespace velmo
