#pragma once
// Sound fixtures made at test time by the Debian tools (sox, ffmpeg), and the measures the audio
// tests read captures with: RMS, the power of one frequency (Goertzel), where sound starts and
// stops, and sox's own "stat" figures. Tools run through posix_spawn; nothing here sleeps.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace velmo::test {

// Runs a tool with its arguments (the tool's name first, found on PATH), its output discarded
// unless `output` is given. True when it exited with 0.
inline bool runTool(const std::vector<std::string>& args, std::string* output = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(pipeFds[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    if (output)
        *output = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// `seconds` of the sound `expression` (an ffmpeg aevalsrc expression of t) on every channel, in
// any container ffmpeg writes, chosen by the file's extension (wav, ogg, mp3, flac, m4a, caf);
// `extra` goes before the output name (codec options).
inline bool makeSound(const std::string& path, double seconds, const std::string& expression, int rate,
                      int channels, const std::vector<std::string>& extra = {}) {
    std::ostringstream source;
    source << "aevalsrc=";
    for (int c = 0; c < channels; ++c)
        source << (c ? "|" : "") << expression;
    source << ":s=" << rate << ":d=" << seconds;
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     source.str()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    return runTool(args);
}

// A sine tone at `frequency` Hz and amplitude 0.5.
inline bool makeTone(const std::string& path, double seconds, double frequency, int rate, int channels,
                     const std::vector<std::string>& extra = {}) {
    std::ostringstream expression;
    expression << "0.5*sin(2*PI*" << frequency << "*t)";
    return makeSound(path, seconds, expression.str(), rate, channels, extra);
}

// A sweep from 300 Hz up by 100 Hz a second, amplitude 0.5: no two places of it look alike, so
// a capture can be matched to the one position it came from.
inline bool makeSweep(const std::string& path, double seconds, int rate, int channels,
                      const std::vector<std::string>& extra = {}) {
    return makeSound(path, seconds, "0.5*sin(2*PI*(300*t+50*t*t))", rate, channels, extra);
}

// A 16-bit WAV holding exactly `frames` frames of a tone.
inline bool makeWavFrames(const std::string& path, uint64_t frames, int rate, int channels,
                          double frequency = 440) {
    std::vector<std::string> args = {"sox", "-r", std::to_string(rate), "-c", std::to_string(channels), "-n",
                                     "-b", "16", path, "synth", std::to_string(frames) + "s",
                                     "sine", std::to_string(frequency), "vol", "0.5"};
    return runTool(args);
}

// The whole of a file's decoded audio as mono 16-bit samples at `rate`, by ffmpeg (the
// reference a capture is compared with).
inline std::vector<int16_t> ffmpegDecode(const std::string& path, int rate) {
    std::string raw = path + ".ref.raw";
    std::vector<int16_t> samples;
    if (!runTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-f", "s16le", "-ac", "1", "-ar",
                  std::to_string(rate), raw}))
        return samples;
    std::ifstream in(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    samples.resize(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    std::remove(raw.c_str());
    return samples;
}

// sox's "stat" figures of a sound file, by their names ("Length (seconds)", "RMS     amplitude",
// ...); empty when sox fails.
inline std::map<std::string, double> soxStat(const std::string& path) {
    std::map<std::string, double> figures;
    std::string text;
    if (!runTool({"sox", path, "-n", "stat"}, &text))
        return figures;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        figures[name] = std::atof(line.c_str() + colon + 1);
    }
    return figures;
}

// ---- Measures over interleaved float frames -----------------------------------------------------

// One channel of interleaved frames.
inline std::vector<float> channelOf(const std::vector<float>& interleaved, int channels, int channel) {
    std::vector<float> out;
    out.reserve(interleaved.size() / size_t(channels));
    for (size_t i = size_t(channel); i < interleaved.size(); i += size_t(channels))
        out.push_back(interleaved[i]);
    return out;
}

inline double rms(const std::vector<float>& samples, size_t begin = 0, size_t end = SIZE_MAX) {
    end = std::min(end, samples.size());
    if (begin >= end)
        return 0;
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(end - begin));
}

// The power of `frequency` in the samples (Goertzel), normalised by the length: a sine of
// amplitude A gives about A * A / 4.
inline double goertzel(const std::vector<float>& samples, double frequency, double rate,
                       size_t begin = 0, size_t end = SIZE_MAX) {
    end = std::min(end, samples.size());
    if (begin >= end)
        return 0;
    double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = begin; i < end; ++i) {
        double s = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    double n = double(end - begin);
    return power / (n * n);
}

// The first and one past the last sample louder than `threshold`; {0, 0} for silence.
inline std::pair<size_t, size_t> soundingRange(const std::vector<float>& samples, float threshold = 1e-3f) {
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) > threshold) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return first < last ? std::make_pair(first, last) : std::make_pair(size_t(0), size_t(0));
}

// How far capture[from, from + n) is from the reference at `at`, scaled by the gain that fits best:
// the RMS of the difference over the RMS of the capture (0 for the same sound, about 0.06 for a
// 440 Hz tone one frame off at 44.1 kHz). 1 when either part is missing or silent.
inline double mismatch(const std::vector<float>& capture, size_t from, const std::vector<int16_t>& reference,
                       size_t at, size_t n) {
    if (from + n > capture.size() || at + n > reference.size() || n == 0)
        return 1;
    double cr = 0, rr = 0, cc = 0;
    for (size_t i = 0; i < n; ++i) {
        double c = capture[from + i], r = reference[at + i] / 32768.0;
        cr += c * r;
        rr += r * r;
        cc += c * c;
    }
    if (rr == 0 || cc == 0)
        return 1;
    double gain = cr / rr;
    double diff = 0;
    for (size_t i = 0; i < n; ++i) {
        double d = capture[from + i] - gain * reference[at + i] / 32768.0;
        diff += d * d;
    }
    return std::sqrt(diff / cc);
}

// The offset into the reference within `at` +- `slack` where the capture fits best.
inline size_t bestOffset(const std::vector<float>& capture, size_t from, const std::vector<int16_t>& reference,
                         size_t at, size_t n, size_t slack) {
    size_t best = at;
    double bestError = 2;
    for (size_t o = at > slack ? at - slack : 0; o <= at + slack; ++o) {
        double e = mismatch(capture, from, reference, o, n);
        if (e < bestError) {
            bestError = e;
            best = o;
        }
    }
    return best;
}

}  // namespace velmo::test
