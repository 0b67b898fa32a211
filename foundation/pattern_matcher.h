// CTextPattern: a backtracking pattern matcher with the library's own
// metacharacters "^$%[<>|?+*\{}" ("." "(" ")" are ordinary): "%" is any byte,
// "<" ">" a numbered group, "{" "}" a marked part to return. A pattern is
// compiled into a program of nodes (kind byte, 16-bit next offset, operand)
// and matched against a NUL-terminated text. Group and mark pointers point
// into the caller's text and are valid while it lives. One caller at a time.
//
// Bounds: a program longer than kMaxProgramSize bytes does not compile, and
// a match gives up (no match, -1) after kMatchSteps plus kMatchStepsPerByte
// for each byte of the text, or once its backtracking nests kMaxMatchDepth
// deep, so no text can hang it or overflow the stack; a scan that does a
// fixed amount of work per position always fits.
#pragma once

#include <cstdint>
#include <memory>

class CTextPattern {
  public:
    CTextPattern();
    ~CTextPattern();
    CTextPattern(const CTextPattern&) = delete;
    CTextPattern& operator=(const CTextPattern&) = delete;

    // Compiles the pattern; the object on success, null on failure (and the
    // object then matches nothing until a later Compile succeeds).
    CTextPattern* Compile(const char* pattern, int caseSensitive);
    // Offset of the first match in the text, -1 for none or on an error.
    int Match(const char* text);
    // Copies the marked parts (joined), or the whole match, NUL-terminated;
    // with a null buffer or size <= 0 gives the length it would copy.
    int GetMatch(char* buffer, int size);
    int GetMatchLength();
    // A new buffer (free with delete[]) with "&" replaced by the whole match,
    // "\0".."\9" by the groups, "\\" by "\" and "\&" by "&"; null without a match.
    char* GetReplaceString(const char* replaceTemplate);

    static constexpr int kMaxProgramSize = 32767;
    static constexpr long long kMatchSteps = 20'000'000;
    static constexpr long long kMatchStepsPerByte = 32;
    static constexpr int kMaxMatchDepth = 6000;

    // Node kinds.
    enum : unsigned char {
        NodeEnd = 0,
        NodeTextStart = 1,
        NodeTextEnd = 2,
        NodeAnyByte = 3,
        NodeAnyOf = 4,
        NodeAnyBut = 5,
        NodeBranch = 6,
        NodeBack = 7,
        NodeLiteral = 8,
        NodeEmpty = 9,
        NodeStar = 10,
        NodePlus = 11,
        NodeMarkStart = 12,
        NodeMarkEnd = 13,
        NodeGroupOpen = 20,   // + group number 1 to 9
        NodeGroupClose = 30,  // + group number 1 to 9
    };
    // Flags of a parsed item.
    enum { FlagNonEmpty = 1, FlagSingleByte = 2, FlagRepeatStart = 4 };

  private:
    // Compiling.
    char* ParseAlternation(int inGroup, int* flags);
    char* ParseBranch(int* flags);
    char* ParsePiece(int* flags);
    char* ParseAtom(int* flags);
    char* ParseSet();
    char* ParseLiteralRun(int* flags);
    char* EmitNode(unsigned char kind);
    void EmitByte(char byte);
    void InsertNode(unsigned char kind, char* node);
    void SetTail(char* chain, char* target);
    void SetBranchTail(char* node, char* target);
    char* NextNode(char* node);
    void FindShortcuts(int flags);

    // Matching.
    int TryAt(const char* position);
    int MatchFrom(char* node);
    int CountRepeat(char* node);
    bool Step();
    bool LiteralAt(const char* input, const char* literal, int length) const;
    bool SameByte(char a, char b) const;

    int caseSensitive_ = 1;
    int emitting_ = 0;
    int compiled_ = 0;
    std::unique_ptr<char[]> matchCopy_;
    const char* groupStart_[10] = {};
    const char* groupEnd_[10] = {};
    char firstByte_ = 0;
    char anchored_ = 0;
    const char* required_ = nullptr;
    int requiredLength_ = 0;
    std::unique_ptr<char[]> program_;
    const char* parse_ = nullptr;
    int nextGroup_ = 1;
    char* emit_ = nullptr;
    char placeholder_[3] = {NodeEmpty, 0, 0};
    int programSize_ = 0;
    const char* input_ = nullptr;
    const char* textStart_ = nullptr;
    uint16_t markCount_ = 0;
    const char* markStart_[4] = {};
    const char* markEnd_[4] = {};
    // Work bounds of the running Match: a compile that emits past the
    // counted size fails, a match that runs out of steps or depth stops.
    char* programEnd_ = nullptr;
    bool emitOverflow_ = false;
    long long stepsLeft_ = 0;
    int depth_ = 0;
    bool exhausted_ = false;
};

// Search functions: each compiles its patterns case-sensitively, copies up to
// 1023 bytes of the marked parts or the whole match (and a NUL) into buffer
// and sets position to where that text first occurs in the text (-2 when the
// joined marked parts do not occur). 1 on a match, -1 otherwise.
int FindFirstPatternMatch(const char* text, int& position, char* buffer,
                          const char* const* patterns, int patternCount);
int FindPatternMatch(const char* text, int& position, char* buffer, const char* pattern);
int FindPatternMatchWithLength(const char* text, int& position, int& length, char* buffer,
                               const char* pattern);
