// Kdob, the normaliser: the number after a letter of a line as normalised text.
#include "kdob.h"

namespace {

// Reads the number after a letter with a small state machine that builds the text as it scans.
// Kdob hands KdobInto a fresh string, while direct callers can reuse one, since it is cleared
// first. The state decides which characters may follow; the first that does not fit ends the scan,
// and what was built is then kept, cut to "0" or cleared. Running out of line keeps the text as it
// stands.
enum class State { Start, AfterMinus, AfterPlus, LeadingZero, IntegerPart, Fraction };

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == '.' || c == ','; }

} // namespace

std::string Kdob(std::string_view wer, char zn)
{
    std::string text;
    KdobInto(wer, zn, text);
    return text;
}

void KdobInto(std::string_view wer, char zn, std::string& text)
{
    text.clear();
    // Trimming the line changes nothing that can be seen here: spaces never
    // match the letter and are skipped inside the number. Upper-casing only
    // matters for finding the letter; every lowercase letter is a stop anyway.
    const char lower = static_cast<char>(zn - 'A' + 'a');
    std::size_t pos = wer.find(zn);
    // Only the part before the uppercase hit is searched, so a lowercase hit is the earlier one
    // and wins. Without an uppercase hit the whole line is searched.
    const std::size_t lowerPos = wer.substr(0, pos).find(lower);
    if (lowerPos != std::string_view::npos)
        pos = lowerPos;
    if (pos == std::string_view::npos)
        return;

    State state = State::Start;
    std::size_t pendingZeros = 0;
    for (std::size_t i = pos + 1; i < wer.size(); ++i) {
        const char c = wer[i];
        if (c == ' ')
            continue;
        switch (state) {
        case State::Start:
        case State::AfterMinus:
        case State::AfterPlus:
            if (state == State::Start && c == '-') {
                text.assign(1, '-');
                state = State::AfterMinus;
            } else if (state == State::Start && c == '+') {
                // The plus is not written: "+5" gives "5". A second sign fits no branch and clears
                // the text.
                state = State::AfterPlus;
            } else if (c == '0') {
                text += '0'; // "0" or "-0"
                state = State::LeadingZero;
            } else if (isDigit(c)) {
                text += c;
                state = State::IntegerPart;
            } else if (isSeparator(c)) {
                text.push_back('0');
                text.push_back(',');
                state = State::Fraction;
            } else {
                text.clear();
                return;
            }
            break;
        case State::LeadingZero:
            if (!isSeparator(c)) {
                // A digit after a leading zero also ends here, and a minus is dropped: "007" and
                // "-05" both give "0".
                text.assign(1, '0');
                return;
            }
            text += ',';
            state = State::Fraction;
            break;
        case State::IntegerPart:
            if (isDigit(c)) {
                text += c;
            } else if (isSeparator(c)) {
                text += ',';
                state = State::Fraction;
            } else {
                return;
            }
            break;
        case State::Fraction:
            if (c == '0') {
                // Zeros are held back until another nonzero digit follows, so "1.050" gives "1,05"
                // and "3.0" gives "3,".
                ++pendingZeros;
            } else if (isDigit(c)) {
                text.append(pendingZeros, '0');
                pendingZeros = 0;
                text += c;
            } else {
                return;
            }
            break;
        }
    }
}
