#include "signal_analysis.h"

#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "win32/file_gate.h"

namespace {

// The transform's angle uses this value of pi, not the full-precision one.
constexpr double kPi = 3.141592654;

// A file written in text mode: every LF goes out as CR LF. It is a file of
// the program's own, opened through the file gate (never through a link,
// never a pipe or a device, never another user's file) and emptied once it
// is known to be one; its bytes go out at its close.
class TextModeFile {
  public:
    explicit TextModeFile(const char* path) {
        pagelark::files::GateResult r;
        file_ = pagelark::files::OpenToAppend(path, 0666, pagelark::files::Existing::kEmpty, r);
    }
    TextModeFile(const TextModeFile&) = delete;
    TextModeFile& operator=(const TextModeFile&) = delete;

    bool IsOpen() const { return static_cast<bool>(file_); }

    void Write(const char* text) {
        for (const char* p = text; *p != '\0'; ++p) {
            if (*p == '\n') text_ += '\r';
            text_ += *p;
        }
    }
    void WritePair(double a, double b) {
        char line[128];
        std::snprintf(line, sizeof line, "\n%f\t%f", a, b);
        Write(line);
    }
    bool Close() {
        const int error = pagelark::files::WriteAll(file_.Get(), text_);
        const int fd = file_.Release();
        return ::close(fd) == 0 && error == 0;
    }

  private:
    pagelark::files::ScopedFd file_;
    std::string text_;
};

}  // namespace

int CMaskMatcher::Match(const CDWordArray& first, const CDWordArray& second, CDWordArray& result) {
    // The member arrays hold kCapacity masks; longer lists are refused.
    if (first.GetSize() > kCapacity || second.GetSize() > kCapacity) return 0;

    // 1. Counts and a score that the first leaf always beats or equals.
    bestScore_ = 0;
    bestPairs_ = 0;
    firstCount_ = static_cast<int>(first.GetSize());
    secondCount_ = static_cast<int>(second.GetSize());

    // 2. Everything in the second list starts unpaired.
    result.RemoveAll();
    for (int j = 0; j < secondCount_; ++j) {
        best_[j] = -1;
        current_[j] = -1;
        secondMasks_[j] = second[j];
        result.Add(static_cast<DWORD>(-1));
    }

    // 3. The first list's masks.
    for (int i = 0; i < firstCount_; ++i) firstMasks_[i] = first[i];

    // 4. The exhaustive search.
    Search(0, 0);

    // 5. The best assignment found.
    for (int j = 0; j < secondCount_; ++j) result[j] = static_cast<DWORD>(best_[j]);
    return 1;
}

int CMaskMatcher::Search(int i, int j) {
    if (i >= firstCount_ || j >= secondCount_) {
        Evaluate();
        return 1;
    }
    // Pair i with j.
    current_[j] = i;
    Search(i + 1, j + 1);
    // Leave first-list element i out.
    current_[j] = -1;
    Search(i + 1, j);
    // Leave second-list element j unpaired.
    Search(i, j + 1);
    return 1;
}

int CMaskMatcher::Evaluate() {
    unsigned score = 0;
    unsigned pairs = 0;
    for (int j = 0; j < secondCount_; ++j) {
        if (current_[j] == -1) continue;
        ++pairs;
        score += static_cast<unsigned>(std::popcount(firstMasks_[current_[j]] & secondMasks_[j]));
    }
    // A lower score, or the same score with fewer pairs, keeps the best.
    if (score < bestScore_) return 1;
    if (score == bestScore_ && pairs < bestPairs_) return 1;
    for (int j = 0; j < secondCount_; ++j) best_[j] = current_[j];
    bestPairs_ = pairs;
    bestScore_ = score;
    return 1;
}

int DiscreteFourierTransform(int direction, int n, double* re, double* im) {
    if (n < 0 || (n > 0 && (!re || !im))) return 0;

    // 1. Work arrays for the sums.
    std::unique_ptr<double[]> sumRe(new (std::nothrow) double[n > 0 ? n : 1]);
    std::unique_ptr<double[]> sumIm(new (std::nothrow) double[n > 0 ? n : 1]);
    if (!sumRe || !sumIm) return 0;

    // 2. One sum per output index.
    for (int k = 0; k < n; ++k) {
        double accRe = 0;
        double accIm = 0;
        const double step = (-direction * 2.0 * kPi * k) / n;
        for (int j = 0; j < n; ++j) {
            const double angle = j * step;
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            accRe += c * re[j] - s * im[j];
            accIm += s * re[j] + c * im[j];
        }
        sumRe[k] = accRe;
        sumIm[k] = accIm;
    }

    // 3. The forward transform is scaled by 1/n, the inverse not at all.
    for (int k = 0; k < n; ++k) {
        re[k] = direction == 1 ? sumRe[k] / n : sumRe[k];
        im[k] = direction == 1 ? sumIm[k] / n : sumIm[k];
    }
    return 1;
}

int WriteSignalFile(CUIntArray& samples) {
    // 1. The file, emptied.
    TextModeFile file("SignalFile.txt");
    if (!file.IsOpen()) return 0;

    // 2. The samples as complex numbers.
    const int n = static_cast<int>(samples.GetSize());
    std::unique_ptr<double[]> re(new (std::nothrow) double[n > 0 ? n : 1]);
    std::unique_ptr<double[]> im(new (std::nothrow) double[n > 0 ? n : 1]);
    if (!re || !im) return 0;

    // 3. The original values.
    file.Write("Original");
    for (int i = 0; i < n; ++i) {
        re[i] = static_cast<double>(samples[i]);
        im[i] = 0;
        file.WritePair(re[i], im[i]);
    }

    // 4. to 6. Forward and back.
    if (!DiscreteFourierTransform(1, n, re.get(), im.get())) return 0;
    file.Write("\n\nFourier ");
    file.Write("\n\n Inverse");
    if (!DiscreteFourierTransform(-1, n, re.get(), im.get())) return 0;

    // 7. The values after the round trip; each sample takes its imaginary
    //    part, truncated toward zero.
    for (int i = 0; i < n; ++i) {
        file.WritePair(re[i], im[i]);
        const double part = std::trunc(im[i]);
        const bool inRange = part > -4294967296.0 && part < 4294967296.0;
        samples[i] = inRange ? static_cast<UINT>(static_cast<long long>(part)) : 0;
    }

    // 8. Done when every byte reached the file.
    return file.Close() ? 1 : 0;
}

double MeanOfValues(const double* values, int count) {
    if (count <= 0 || !values) return 0;
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += values[i];
    return sum / count;
}
