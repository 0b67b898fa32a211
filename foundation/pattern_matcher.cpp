/*
 * Compiles a small pattern language into a byte program of linked nodes, then matches it against
 * text by backtracking. Compile parses the pattern twice: the first pass only counts bytes, and
 * the second emits into a zeroed buffer of exactly that size. Nodes are linked by 16-bit relative
 * offsets, and FindShortcuts then derives a first byte, an anchor or a required literal from the
 * result. Match tries each start position through the recursive MatchFrom, held in check by a step
 * budget and a depth limit, and records groups "<...>" numbered 1 to 9 and up to four "{...}"
 * marks. GetMatch and GetReplaceString read those results from the last Match. The search
 * functions at the end compile a fresh case-sensitive pattern on every call.
 */
#include "pattern_matcher.h"

#include <cstring>
#include <new>
#include <string>

#include "afx/cstring.h"
#include "text_functions.h"

namespace {

// Each byte here ends a literal run and has its own meaning in ParseAtom or ParsePiece; a
// backslash before any byte makes that byte a one-byte literal instead.
const char kMetacharacters[] = "^$%[<>|?+*\\{}";

bool IsRepeat(char c) { return c == '*' || c == '+' || c == '?'; }

// A node is its kind byte, a signed 16-bit offset to the next node (low
// byte first; counted backward for NodeBack) and its operand.
unsigned char Kind(const char* node) { return static_cast<unsigned char>(node[0]); }
// The two bytes are read low first and sign-extended through int16_t: 0x05,0x00 gives 5, and
// 0xFB,0xFF gives -5.
int Offset(const char* node) {
    const unsigned low = static_cast<unsigned char>(node[1]);
    const unsigned high = static_cast<unsigned char>(node[2]);
    return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}
// Only the low 16 bits are stored; SetTail only ever passes values from 1 to kMaxProgramSize.
void SetOffset(char* node, int offset) {
    const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(offset));
    node[1] = static_cast<char>(bits & 0xFF);
    node[2] = static_cast<char>(bits >> 8);
}
// For a literal or a set the operand is a NUL-ended byte string; for a branch it is the first node
// of its alternative; for a star or plus node it is the single-byte node being repeated.
char* Operand(char* node) { return node + 3; }

// NUL is excluded because strchr would find the set's own terminator; this is what stops the AnyOf
// loop in CountRepeat at the end of the text.
bool InSet(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Keeps the matcher's recursion depth counted across every return path.
class DepthScope {
  public:
    // The destructor runs on every return out of MatchFrom, so depth_ always falls back by exactly
    // one.
    explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
    ~DepthScope() { --depth_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

  private:
    int& depth_;
};

}  // namespace

CTextPattern::CTextPattern() = default;
CTextPattern::~CTextPattern() = default;

// ---------------------------------------------------------------- compiling

CTextPattern* CTextPattern::Compile(const char* pattern, int caseSensitive) {
    // 1. The case flag is kept; nothing compiled stays usable on failure.
    caseSensitive_ = caseSensitive;
    // Everything is reset before the null check, so a failed Compile leaves Match returning -1
    // until a later Compile succeeds.
    compiled_ = 0;
    program_.reset();
    programEnd_ = nullptr;
    firstByte_ = 0;
    anchored_ = 0;
    required_ = nullptr;
    requiredLength_ = 0;
    if (!pattern) return nullptr;

    // 2. Sizing: parse once with emission off, counting bytes.
    int flags = 0;
    // With emitting_ 0, EmitNode, EmitByte and InsertNode only add to programSize_, and SetTail
    // does nothing. EmitNode returns placeholder_, so the parse functions still see non-null
    // results.
    emitting_ = 0;
    programSize_ = 0;
    parse_ = pattern;
    nextGroup_ = 1;
    if (!ParseAlternation(0, &flags)) return nullptr;
    // Next offsets are 16-bit: a longer program could not link its nodes.
    if (programSize_ > kMaxProgramSize) return nullptr;

    // 3. Emission: the same parse into a zeroed program of the counted size.
    program_.reset(new (std::nothrow) char[programSize_]());
    if (!program_) return nullptr;
    programEnd_ = program_.get() + programSize_;
    emitting_ = 1;
    // This flag catches a second pass that writes more than the first pass counted, or a link
    // whose offset does not fit.
    emitOverflow_ = false;
    emit_ = program_.get();
    parse_ = pattern;
    // parse_ and nextGroup_ start over so that the second pass makes exactly the same choices as
    // the first.
    nextGroup_ = 1;
    if (!ParseAlternation(0, &flags) || emitOverflow_) {
        program_.reset();
        programEnd_ = nullptr;
        return nullptr;
    }

    // 4. Shortcuts that let Match skip or reject texts quickly.
    FindShortcuts(flags);

    // 5. Usable.
    compiled_ = 1;
    return this;
}

// inGroup is 1 for "<...>" and 0 for the whole pattern. The result is the group's open node, or
// else the first branch. FlagNonEmpty is cleared when any alternative can match empty, and
// FlagRepeatStart is set when any alternative starts with a repetition.
char* CTextPattern::ParseAlternation(int inGroup, int* flags) {
    *flags = FlagNonEmpty;

    // 1. A group takes the next number and opens with its node.
    char* ret = nullptr;
    int group = 0;
    if (inGroup) {
        // An eleventh "<" fails the compile: groups take numbers 1 to 9, and group 0 is the whole
        // match that TryAt sets.
        if (nextGroup_ > 9) return nullptr;
        group = nextGroup_++;
        ret = EmitNode(static_cast<unsigned char>(NodeGroupOpen + group));
    }

    // 2. The alternatives, linked one after the other.
    int branchFlags = 0;
    // Each alternative is a NodeBranch whose operand holds its chain of pieces. The branch nodes
    // are linked to each other through their next offsets, which is how MatchFrom walks the
    // choices.
    char* branch = ParseBranch(&branchFlags);
    if (!branch) return nullptr;
    if (ret)
        SetTail(ret, branch);
    else
        ret = branch;
    if (!(branchFlags & FlagNonEmpty)) *flags &= ~FlagNonEmpty;
    *flags |= branchFlags & FlagRepeatStart;
    while (*parse_ == '|') {
        ++parse_;
        branch = ParseBranch(&branchFlags);
        if (!branch) return nullptr;
        SetTail(ret, branch);
        if (!(branchFlags & FlagNonEmpty)) *flags &= ~FlagNonEmpty;
        *flags |= branchFlags & FlagRepeatStart;
    }

    // 3. Every alternative and the chain inside each one end at the closer.
    char* ender = EmitNode(static_cast<unsigned char>(inGroup ? NodeGroupClose + group : NodeEnd));
    // The closer goes after the last branch on the main chain, and each alternative's inner chain
    // also ends there. For "a|b" this gives Branch(a) -> Branch(b) -> End, with a and b both
    // leading to End. The loop skips nodes that are not branches, such as a group's open node and
    // the closer itself.
    SetTail(ret, ender);
    for (char* node = ret; node; node = NextNode(node)) SetBranchTail(node, ender);

    // 4. A group must be closed; the top level must use the whole pattern.
    if (inGroup) {
        // ParseBranch stops only at NUL, "|" or ">". A group without its ">" fails, and so does a
        // stray ">" at the top level, as in "a>".
        if (*parse_ != '>') return nullptr;
        ++parse_;
    } else if (*parse_ != '\0') {
        return nullptr;
    }
    return ret;
}

// The branch node comes first, then the pieces are chained behind it. FlagRepeatStart is taken
// from the first piece only, and FlagNonEmpty from any piece.
char* CTextPattern::ParseBranch(int* flags) {
    *flags = 0;
    char* ret = EmitNode(NodeBranch);
    char* chain = nullptr;
    while (*parse_ != '\0' && *parse_ != '|' && *parse_ != '>') {
        int pieceFlags = 0;
        char* latest = ParsePiece(&pieceFlags);
        if (!latest) return nullptr;
        *flags |= pieceFlags & FlagNonEmpty;
        if (!chain)
            *flags |= pieceFlags & FlagRepeatStart;
        else
            SetTail(chain, latest);
        chain = latest;
    }
    // An empty alternative, such as the second one in "a|", still gets a node, so a branch's
    // operand is never the start of the next branch.
    if (!chain) EmitNode(NodeEmpty);
    return ret;
}

// A single-byte atom under "*" or "+" gets a NodeStar or NodePlus inserted before it, which
// CountRepeat runs greedily. Any other atom is looped through branch, back and empty nodes.
char* CTextPattern::ParsePiece(int* flags) {
    int atomFlags = 0;
    char* ret = ParseAtom(&atomFlags);
    if (!ret) return nullptr;
    const char op = *parse_;
    if (!IsRepeat(op)) {
        *flags = atomFlags;
        return ret;
    }
    // A loop over something that can match empty would never advance.
    if (!(atomFlags & FlagNonEmpty) && op != '?') return nullptr;
    *flags = op == '*' ? FlagRepeatStart : op == '+' ? (FlagRepeatStart | FlagNonEmpty) : 0;
    // Single-byte atoms are "%", a set, an escape and a literal run of length one.
    const bool single = (atomFlags & FlagSingleByte) != 0;

    if (op == '*' && single) {
        // InsertNode shifts the atom forward, so the star node sits at ret and the atom becomes
        // its operand.
        InsertNode(NodeStar, ret);
    } else if (op == '*') {
        // Either the atom and back to the choice, or nothing.
        InsertNode(NodeBranch, ret);
        SetBranchTail(ret, EmitNode(NodeBack));
        SetBranchTail(ret, ret);
        SetTail(ret, EmitNode(NodeBranch));
        SetTail(ret, EmitNode(NodeEmpty));
    } else if (op == '+' && single) {
        InsertNode(NodePlus, ret);
    } else if (op == '+') {
        // The atom, then either back to it or on.
        char* choice = EmitNode(NodeBranch);
        SetTail(ret, choice);
        SetTail(EmitNode(NodeBack), ret);
        SetTail(choice, EmitNode(NodeBranch));
        SetTail(ret, EmitNode(NodeEmpty));
    } else {
        // Either the atom or nothing; both end at the same empty node.
        InsertNode(NodeBranch, ret);
        SetTail(ret, EmitNode(NodeBranch));
        char* empty = EmitNode(NodeEmpty);
        SetTail(ret, empty);
        SetBranchTail(ret, empty);
    }
    ++parse_;
    // Stacked repeats such as "a**" or "a*+" fail the compile.
    if (IsRepeat(*parse_)) return nullptr;
    return ret;
}

// "^", "$", "{" and "}" match no bytes and set no flags, so ParsePiece refuses to put "*" or "+"
// after them.
char* CTextPattern::ParseAtom(int* flags) {
    *flags = 0;
    const char c = *parse_;
    // A piece cannot start with these, so "*a" fails, while "|" and ">" only end the branch in
    // ParseBranch.
    if (c == '\0' || c == '|' || c == '>' || IsRepeat(c)) return nullptr;
    ++parse_;
    switch (c) {
        case '^':
            return EmitNode(NodeTextStart);
        case '$':
            return EmitNode(NodeTextEnd);
        case '%':
            *flags = FlagNonEmpty | FlagSingleByte;
            return EmitNode(NodeAnyByte);
        case '{':
            return EmitNode(NodeMarkStart);
        case '}':
            return EmitNode(NodeMarkEnd);
        case '<': {
            int groupFlags = 0;
            char* ret = ParseAlternation(1, &groupFlags);
            if (!ret) return nullptr;
            *flags |= groupFlags & (FlagNonEmpty | FlagRepeatStart);
            return ret;
        }
        case '[':
            *flags = FlagNonEmpty | FlagSingleByte;
            return ParseSet();
        case '\\': {
            // A trailing backslash fails the compile.
            if (*parse_ == '\0') return nullptr;
            char* ret = EmitNode(NodeLiteral);
            EmitByte(*parse_++);
            EmitByte('\0');
            *flags = FlagNonEmpty | FlagSingleByte;
            return ret;
        }
        default:
            // The byte is put back so that it starts the literal run.
            --parse_;
            return ParseLiteralRun(flags);
    }
}

// The members are stored as a NUL-ended string, "^" at the start makes a NodeAnyBut, and ranges
// are expanded into their bytes.
char* CTextPattern::ParseSet() {
    char* ret;
    if (*parse_ == '^') {
        ret = EmitNode(NodeAnyBut);
        ++parse_;
    } else {
        ret = EmitNode(NodeAnyOf);
    }
    // A "]" or "-" right at the start is a member.
    if (*parse_ == ']' || *parse_ == '-') EmitByte(*parse_++);
    while (*parse_ != '\0' && *parse_ != ']') {
        if (*parse_ != '-') {
            EmitByte(*parse_++);
            continue;
        }
        ++parse_;
        // A "-" just before "]", as in "[a-]", is a member.
        if (*parse_ == ']' || *parse_ == '\0') {
            EmitByte('-');
            continue;
        }
        // A range: its lower byte is in already; add the ones above it.
        const int lower = static_cast<signed char>(parse_[-2]);
        const int upper = static_cast<signed char>(*parse_);
        if (lower > upper) return nullptr;
        for (int b = lower + 1; b <= upper; ++b) {
            // NUL ends the member string, so it cannot be a member.
            if (b != 0) EmitByte(static_cast<char>(b));
        }
        ++parse_;
    }
    EmitByte('\0');
    // A set without its closing "]" fails the compile.
    if (*parse_ != ']') return nullptr;
    ++parse_;
    return ret;
}

// Example: for "abc*" the run is 3 bytes and "*" follows it, so the literal is "ab" and "c"
// becomes the next atom, which takes the star.
char* CTextPattern::ParseLiteralRun(int* flags) {
    size_t length = std::strcspn(parse_, kMetacharacters);
    if (length == 0) return nullptr;
    // The repetition after a longer run applies to its last byte alone.
    if (length > 1 && IsRepeat(parse_[length])) --length;
    *flags = FlagNonEmpty | (length == 1 ? FlagSingleByte : 0);
    char* ret = EmitNode(NodeLiteral);
    for (size_t i = 0; i < length; ++i) EmitByte(*parse_++);
    EmitByte('\0');
    return ret;
}

// The node has offset 0, which means end of chain. While sizing, programSize_ stops growing once
// it passes kMaxProgramSize, so a huge pattern cannot overflow the count. placeholder_ is a
// non-null pointer that the linking functions ignore.
char* CTextPattern::EmitNode(unsigned char kind) {
    if (!emitting_) {
        if (programSize_ <= kMaxProgramSize) programSize_ += 3;
        return placeholder_;
    }
    if (programEnd_ - emit_ < 3) {
        emitOverflow_ = true;
        return placeholder_;
    }
    char* node = emit_;
    node[0] = static_cast<char>(kind);
    node[1] = 0;
    node[2] = 0;
    emit_ += 3;
    return node;
}

void CTextPattern::EmitByte(char byte) {
    if (!emitting_) {
        if (programSize_ <= kMaxProgramSize) programSize_ += 1;
        return;
    }
    if (emit_ >= programEnd_) {
        emitOverflow_ = true;
        return;
    }
    *emit_++ = byte;
}

// The atom being wrapped is always the latest one emitted, and nothing outside it links into it
// yet. So moving it 3 bytes forward keeps its inner relative offsets valid.
void CTextPattern::InsertNode(unsigned char kind, char* node) {
    if (!emitting_) {
        if (programSize_ <= kMaxProgramSize) programSize_ += 3;
        return;
    }
    // A placeholder atom means an earlier emit overflowed, so there is nothing real to wrap.
    if (node == placeholder_ || programEnd_ - emit_ < 3) {
        emitOverflow_ = true;
        return;
    }
    std::memmove(node + 3, node, static_cast<size_t>(emit_ - node));
    emit_ += 3;
    node[0] = static_cast<char>(kind);
    node[1] = 0;
    node[2] = 0;
}

// SetTail follows next offsets from the chain to its last node and points that node at target.
// Links are forward only, except for NodeBack, which stores the backward distance as a positive
// number; a back node at byte 40 that targets byte 10 stores 30.
void CTextPattern::SetTail(char* chain, char* target) {
    if (!emitting_ || !chain || chain == placeholder_ || target == placeholder_) return;
    char* last = chain;
    for (char* next = NextNode(last); next; next = NextNode(last)) last = next;
    const long offset = Kind(last) == NodeBack ? last - target : target - last;
    // An offset of zero would read as end of chain, and one above kMaxProgramSize cannot be stored
    // in 16 bits, so both count as overflow.
    if (offset <= 0 || offset > kMaxProgramSize) {
        emitOverflow_ = true;
        return;
    }
    SetOffset(last, static_cast<int>(offset));
}

// This links the end of the chain inside a branch's alternative, not the branch node itself. Calls
// on other node kinds are ignored.
void CTextPattern::SetBranchTail(char* node, char* target) {
    if (!emitting_ || !node || node == placeholder_ || Kind(node) != NodeBranch) return;
    SetTail(Operand(node), target);
}

char* CTextPattern::NextNode(char* node) {
    if (!node || node == placeholder_ || !program_) return nullptr;
    const int offset = Offset(node);
    if (offset == 0) return nullptr;
    char* next = Kind(node) == NodeBack ? node - offset : node + offset;
    // An offset that lands outside the program ends the walk instead of reading beyond the buffer.
    if (next < program_.get() || next >= programEnd_) return nullptr;
    return next;
}

// Shortcuts are set only when there is a single top-level alternative. firstByte_ comes from a
// leading literal and anchored_ from a leading "^"; a leading group gives neither.
void CTextPattern::FindShortcuts(int flags) {
    char* first = program_.get();
    if (programSize_ < 3 || Kind(first) != NodeBranch) return;
    char* after = NextNode(first);
    if (after && Kind(after) == NodeBranch) return;  // more than one top-level alternative

    char* scan = Operand(first);
    if (Kind(scan) == NodeLiteral)
        firstByte_ = *Operand(scan);
    else if (Kind(scan) == NodeTextStart)
        anchored_ = 1;

    // A leading repetition makes the first node useless for skipping, so a
    // literal that every match holds serves to reject texts instead.
    if (flags & FlagRepeatStart) {
        size_t longest = 0;
        // The guard caps the walk at one node per program byte.
        int guard = programSize_;
        for (; scan && guard-- > 0; scan = NextNode(scan)) {
            if (Kind(scan) != NodeLiteral) continue;
            const size_t length = std::strlen(Operand(scan));
            // The longest literal on the main chain wins, and for equal lengths the later one.
            // Literals inside alternatives and repeated atoms are off this chain, so they are
            // never chosen.
            if (length >= longest) {
                required_ = Operand(scan);
                longest = length;
            }
        }
        requiredLength_ = static_cast<int>(longest);
    }
}

// ----------------------------------------------------------------- matching

int CTextPattern::Match(const char* text) {
    // 1. Fresh marks; the old match copy goes.
    markCount_ = 0;
    // The marks are cleared first, so a failed Match leaves GetMatch reporting nothing.
    for (int i = 0; i < 4; ++i) markStart_[i] = markEnd_[i] = nullptr;
    matchCopy_.reset();

    // 2. Something to match with and on.
    if (!text || !compiled_ || !program_) return -1;

    // 3. A text without the required literal cannot match.
    if (required_) {
        // Without case sensitivity, both texts are lowercased with AsciiLower before the search;
        // requiredLength_ bounds the needle copy.
        if (caseSensitive_) {
            if (!std::strstr(text, required_)) return -1;
        } else {
            std::string hay(text);
            std::string needle(required_, static_cast<size_t>(requiredLength_));
            for (char& c : hay) c = pagelark::text::AsciiLower(c);
            for (char& c : needle) c = pagelark::text::AsciiLower(c);
            if (hay.find(needle) == std::string::npos) return -1;
        }
    }

    // 4. Attempts, each with a fresh mark count.
    textStart_ = text;
    // The budget grows with the text length. Once it runs out, exhausted_ stops every further
    // attempt and Match returns -1.
    stepsLeft_ = kMatchSteps + kMatchStepsPerByte * static_cast<long long>(std::strlen(text));
    depth_ = 0;
    exhausted_ = false;
    const char* found = nullptr;
    const char* at = text;
    // Every start position is tried, including the empty end of the text. With firstByte_ set, the
    // scan jumps to the next byte equal to it, and it stops at NUL without trying the end: "ab" on
    // "xxab" tries 0 and then 2.
    for (;;) {
        markCount_ = 0;
        if (TryAt(at)) {
            found = at;
            break;
        }
        // An anchored pattern is tried at the start of the text only.
        if (anchored_ || exhausted_ || *at == '\0') break;
        ++at;
        if (firstByte_) {
            while (*at != '\0' && !SameByte(*at, firstByte_)) ++at;
            if (*at == '\0') break;
        }
    }

    // 5. The whole match is copied; its offset is the result.
    if (!found) {
        markCount_ = 0;
        return -1;
    }
    const size_t length = static_cast<size_t>(groupEnd_[0] - groupStart_[0]);
    matchCopy_.reset(new (std::nothrow) char[length + 1]);
    if (!matchCopy_) {
        markCount_ = 0;
        return -1;
    }
    std::memcpy(matchCopy_.get(), groupStart_[0], length);
    matchCopy_[length] = '\0';
    // The result is the match's offset in the text.
    return static_cast<int>(found - text);
}

int CTextPattern::TryAt(const char* position) {
    input_ = position;
    // Group bounds are cleared for each attempt, so a failed attempt leaves nothing for the next
    // one.
    for (int i = 0; i < 10; ++i) groupStart_[i] = groupEnd_[i] = nullptr;
    if (!MatchFrom(program_.get())) return 0;
    groupStart_[0] = position;
    groupEnd_[0] = input_;
    return 1;
}

bool CTextPattern::Step() {
    if (exhausted_) return false;
    // Each node visit costs one step, and exhausted_ stays set until the next Match.
    if (--stepsLeft_ < 0) exhausted_ = true;
    return !exhausted_;
}

bool CTextPattern::SameByte(char a, char b) const {
    if (caseSensitive_) return a == b;
    return pagelark::text::AsciiLower(a) == pagelark::text::AsciiLower(b);
}

bool CTextPattern::LiteralAt(const char* input, const char* literal, int length) const {
    if (!SameByte(input[0], literal[0])) return false;
    // The text's NUL never equals a literal byte, so this stops at its end.
    for (int i = 1; i < length; ++i) {
        if (!SameByte(input[i], literal[i])) return false;
    }
    return true;
}

int CTextPattern::MatchFrom(char* node) {
    DepthScope scope(depth_);
    // Going too deep marks the match as exhausted, so the Step below fails at once and the whole
    // match gives up.
    if (depth_ > kMaxMatchDepth) exhausted_ = true;
    for (char* scan = node; scan;) {
        if (!Step()) return 0;
        char* next = NextNode(scan);
        const unsigned char kind = Kind(scan);
        switch (kind) {
            case NodeEnd:
                return 1;
            case NodeTextStart:
                if (input_ != textStart_) return 0;
                break;
            case NodeTextEnd:
                if (*input_ != '\0') return 0;
                break;
            case NodeAnyByte:
                if (*input_ == '\0') return 0;
                ++input_;
                break;
            case NodeAnyOf:
            case NodeAnyBut:
                if (*input_ == '\0') return 0;
                if (InSet(Operand(scan), *input_) != (kind == NodeAnyOf)) return 0;
                ++input_;
                break;
            case NodeLiteral: {
                const char* literal = Operand(scan);
                const int length = static_cast<int>(std::strlen(literal));
                if (!LiteralAt(input_, literal, length)) return 0;
                input_ += length;
                break;
            }
            case NodeBranch: {
                // With a single alternative, the branch is entered in place and nothing is
                // recursed.
                if (!next || Kind(next) != NodeBranch) {
                    next = Operand(scan);  // the only alternative
                    break;
                }
                const char* saveInput = input_;
                const uint16_t saveMarks = markCount_;
                // Every alternative's chain leads on through the rest of the pattern to NodeEnd.
                // So success here means the whole match succeeded, and a failure restores the
                // input and marks for the next choice.
                do {
                    if (MatchFrom(Operand(scan))) return 1;
                    if (exhausted_) return 0;
                    input_ = saveInput;
                    markCount_ = saveMarks;
                    scan = NextNode(scan);
                } while (scan && Kind(scan) == NodeBranch);
                return 0;
            }
            case NodeBack:
            case NodeEmpty:
                break;
            case NodeStar:
            case NodePlus: {
                // When a literal follows, only counts where the next byte equals its first byte
                // are tried further.
                const char lookAhead = (next && Kind(next) == NodeLiteral) ? *Operand(next) : '\0';
                const int minimum = kind == NodeStar ? 0 : 1;
                const char* saveInput = input_;
                const uint16_t saveMarks = markCount_;
                // The repeat is greedy: the longest run is tried first, then one byte shorter each
                // time, down to 0 for "*" or 1 for "+".
                int count = CountRepeat(Operand(scan));
                // Counting a run costs as much work as stepping through it.
                stepsLeft_ -= count;
                for (; count >= minimum; --count) {
                    if (!Step()) return 0;
                    input_ = saveInput + count;
                    markCount_ = saveMarks;
                    if (lookAhead == '\0' || SameByte(*input_, lookAhead)) {
                        if (MatchFrom(next)) return 1;
                        if (exhausted_) return 0;
                    }
                }
                return 0;
            }
            case NodeMarkStart:
                // Marks pair up in order: a "}" closes the open mark and moves on to the next one.
                // At most four are kept, and backtracking restores markCount_.
                if (markCount_ < 4) markStart_[markCount_] = input_;
                break;
            case NodeMarkEnd:
                if (markCount_ < 4) {
                    markEnd_[markCount_] = input_;
                    ++markCount_;
                }
                break;
            default: {
                const bool open = kind > NodeGroupOpen && kind <= NodeGroupOpen + 9;
                const bool close = kind > NodeGroupClose && kind <= NodeGroupClose + 9;
                // An unknown kind fails this path.
                if (!open && !close) return 0;  // not a node kind
                const int group = open ? kind - NodeGroupOpen : kind - NodeGroupClose;
                const char* save = input_;
                if (!MatchFrom(next)) return 0;
                // Set on the way back, so a repeated group keeps its last round.
                const char** bound = open ? &groupStart_[group] : &groupEnd_[group];
                if (!*bound) *bound = save;
                return 1;
            }
        }
        scan = next;
    }
    return 0;  // a chain that ends without NodeEnd
}

// CountRepeat counts how many bytes from input_ the single-byte node matches in a row; "%" takes
// the rest of the text. A literal counts only when it is exactly one byte.
int CTextPattern::CountRepeat(char* node) {
    const char* p = input_;
    const char* operand = Operand(node);
    switch (Kind(node)) {
        case NodeAnyByte:
            p += std::strlen(p);
            break;
        case NodeAnyOf:
            while (InSet(operand, *p)) ++p;
            break;
        case NodeAnyBut:
            while (*p != '\0' && !InSet(operand, *p)) ++p;
            break;
        case NodeLiteral:
            if (operand[0] == '\0' || operand[1] != '\0') return 0;
            while (*p != '\0' && SameByte(*p, operand[0])) ++p;
            break;
        default:
            return 0;
    }
    return static_cast<int>(p - input_);
}

// --------------------------------------------------------------- results

int CTextPattern::GetMatch(char* buffer, int size) {
    // 1. Nothing without a whole match.
    if (!matchCopy_) return 0;

    // 2. The marked parts, joined.
    if (markCount_ > 0) {
        // Mark pointers point into the text given to Match, so that text must still exist when
        // GetMatch is called.
        const int marks = markCount_ < 4 ? markCount_ : 4;
        auto partLength = [&](int m) -> int {
            if (!markStart_[m] || !markEnd_[m]) return 0;
            const long length = markEnd_[m] - markStart_[m];
            return length > 0 ? static_cast<int>(length) : 0;
        };
        // A null buffer or a size of zero or less returns the total length the marked parts need,
        // without the NUL.
        if (!buffer || size <= 0) {
            int total = 0;
            for (int m = 0; m < marks; ++m) total += partLength(m);
            return total;
        }
        int copied = 0;
        for (int m = 0; m < marks; ++m) {
            const int length = partLength(m);
            if (length == 0) continue;
            // The parts are cut to size-1 bytes and size is returned. Marks "ab" and "cd" with
            // size 4 give "abc" and 4.
            if (copied + length >= size) {
                std::memcpy(buffer + copied, markStart_[m], static_cast<size_t>(size - 1 - copied));
                buffer[size - 1] = '\0';
                return size;
            }
            std::memcpy(buffer + copied, markStart_[m], static_cast<size_t>(length));
            copied += length;
            buffer[copied] = '\0';
        }
        // When every mark is empty, the whole match is used instead.
        if (copied > 0) return copied;
    }

    // 3. The whole match.
    const int length = GetMatchLength();
    if (!buffer || size <= 0) return length;
    const int take = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, matchCopy_.get(), static_cast<size_t>(take));
    buffer[take] = '\0';
    // The whole match's length is returned even when the copy was cut.
    return length;
}

int CTextPattern::GetMatchLength() {
    if (!matchCopy_ || !groupStart_[0] || !groupEnd_[0]) return 0;
    return static_cast<int>(groupEnd_[0] - groupStart_[0]);
}

// "&" is the whole match and a backslash before a digit is that group, while "\\" and "\&" are
// escapes. "[\1]" with group 1 "ab" gives "[ab]". The caller owns the new[] result, and it is
// nullptr when there is no match.
char* CTextPattern::GetReplaceString(const char* replaceTemplate) {
    if (!replaceTemplate || !matchCopy_) return nullptr;
    const long matchLength = GetMatchLength();

    // One pass counts (out null), the second fills.
    auto expand = [&](char* out) -> size_t {
        size_t n = 0;
        for (const char* p = replaceTemplate; *p != '\0';) {
            char c = *p++;
            int group = -1;
            if (c == '&') {
                group = 0;
            } else if (c == '\\' && *p >= '0' && *p <= '9') {
                group = *p++ - '0';
            } else if (c == '\\' && (*p == '\\' || *p == '&')) {
                c = *p++;
            }
            if (group < 0) {
                if (out) out[n] = c;
                ++n;
                continue;
            }
            const char* start = groupStart_[group];
            const char* end = groupEnd_[group];
            if (!start || !end || start >= end) continue;
            const long offset = start - groupStart_[0];
            const long length = end - start;
            // Group bytes are copied from matchCopy_ by offset. A group lying outside the whole
            // match is skipped.
            if (offset < 0 || offset + length > matchLength) continue;
            if (out) std::memcpy(out + n, matchCopy_.get() + offset, static_cast<size_t>(length));
            n += static_cast<size_t>(length);
        }
        return n;
    };
    const size_t length = expand(nullptr);
    char* result = new (std::nothrow) char[length + 1];
    if (!result) return nullptr;
    expand(result);
    result[length] = '\0';
    return result;
}

// ---------------------------------------------------------------- searches

namespace {

// Matches one compiled pattern; on success fills buffer (up to 1023 bytes
// and a NUL), position and length from the marked parts or the whole match.
bool MatchOne(CTextPattern& pattern, const char* text, int& position, int* length, char* buffer) {
    position = -1;
    if (pattern.Match(text) < 0) return false;
    // The caller's buffer must hold up to 1024 bytes, since all of the NUL-ended part is copied
    // into it.
    char area[1024] = {};
    pattern.GetMatch(area, sizeof area);
    if (buffer) std::memcpy(buffer, area, std::strlen(area) + 1);
    position = FindPosition(text, area);
    if (length) *length = static_cast<int>(std::strlen(area));
    return true;
}

}  // namespace

// Patterns are tried in order, all of them case-sensitive. One that fails to compile is skipped,
// and the first match returns 1; otherwise the result is -1.
int FindFirstPatternMatch(const char* text, int& position, char* buffer,
                          const char* const* patterns, int patternCount) {
    if (!text || !patterns || patternCount <= 0) return -1;
    for (int i = 0; i < patternCount; ++i) {
        CTextPattern pattern;
        if (!pattern.Compile(patterns[i], 1)) continue;
        if (MatchOne(pattern, text, position, nullptr, buffer)) return 1;
    }
    return -1;
}

int FindPatternMatch(const char* text, int& position, char* buffer, const char* pattern) {
    if (!text || !pattern) return -1;
    return FindFirstPatternMatch(text, position, buffer, &pattern, 1);
}

int FindPatternMatchWithLength(const char* text, int& position, int& length, char* buffer,
                               const char* pattern) {
    if (!text || !pattern) return -1;
    // length is zeroed first, so it reads 0 when compiling fails.
    length = 0;
    CTextPattern compiled;
    if (!compiled.Compile(pattern, 1)) return -1;
    return MatchOne(compiled, text, position, &length, buffer) ? 1 : -1;
}
