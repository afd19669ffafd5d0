#include "kdob.h"

namespace {

enum class State { Start, AfterMinus, AfterPlus, LeadingZero, IntegerPart, Fraction };

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSeparator(char c) { return c == '.' || c == ','; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

std::string Kdob(std::string_view wer, char zn)
{
    // Trimming the line changes nothing that can be seen here: spaces never
    // match the letter and are skipped inside the number. Upper-casing only
    // matters for finding the letter; every lowercase letter is a stop anyway.
    std::size_t pos = 0;
    while (pos < wer.size() && upper(wer[pos]) != zn)
        ++pos;
    if (pos == wer.size())
        return {};

    std::string text;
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
                text = "-";
                state = State::AfterMinus;
            } else if (state == State::Start && c == '+') {
                state = State::AfterPlus;
            } else if (c == '0') {
                text += '0'; // "0" or "-0"
                state = State::LeadingZero;
            } else if (isDigit(c)) {
                text += c;
                state = State::IntegerPart;
            } else if (isSeparator(c)) {
                text += "0,";
                state = State::Fraction;
            } else {
                return {};
            }
            break;
        case State::LeadingZero:
            if (!isSeparator(c))
                return "0";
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
                return text;
            }
            break;
        case State::Fraction:
            if (c == '0') {
                ++pendingZeros;
            } else if (isDigit(c)) {
                text.append(pendingZeros, '0');
                pendingZeros = 0;
                text += c;
            } else {
                return text;
            }
            break;
        }
    }
    return text;
}
