// The modes and offsets a block sets over the modal state.

#include "gcodemodal.h"

namespace gcode::detail {

void applyOtherModes(ModalState& st, const Block& b)
{
    if (b.plane >= 0)
        st.plane = b.plane;
    if (b.units >= 0)
        st.inches = b.units == 1;
    if (b.diameter >= 0)
        st.diameter = b.diameter == 1;
    if (b.workSystem >= 0 && b.workSystem != st.system) {
        st.system = b.workSystem;
        st.updateOrigin();
    }
    if (b.distance >= 0)
        st.incremental = b.distance == 1;
    if (b.arcDistance >= 0)
        st.absoluteCentre = b.arcDistance == 1;
    if (b.returnMode >= 0)
        st.returnToStart = b.returnMode == 1;
    if (b.feedMode >= 0)
        st.feedMode = static_cast<FeedRate::Mode>(b.feedMode);
}

namespace {

/// G10 L2 and L20: a work system's offsets, given or making the position
/// read as given.
void setWorkOffsets(ModalState& st, const Block& b)
{
    const bool given = b.has(WL) && (b.value[WL] == kSetWorkOffset || b.value[WL] == kSetWorkOffsetHere);
    const int named = workSystemOfP(b);
    if (!given || named < -1)
        return; // the tool table, or not understood (noted by the scan)
    const int system = named == -1 ? st.system : named;
    const bool here = b.value[WL] == kSetWorkOffsetHere;
    for (int a = 0; a < 3; ++a) {
        if (!b.has(static_cast<Word>(WX + a)))
            continue;
        const double v = b.value[WX + a];
        st.work[system][a] = here ? st.pos[a] - st.axisMm(a, v) - st.shift[a] : st.axisMm(a, v);
    }
    st.updateOrigin();
}

} // namespace

void applyOffsets(ModalState& st, const Block& b)
{
    switch (b.nonModal) {
    case NonModal::SetOffsets:
        setWorkOffsets(st, b);
        return;
    case NonModal::ShiftOrigin:
        // The position is to read as the words give it.
        for (int a = 0; a < 3; ++a)
            if (b.has(static_cast<Word>(WX + a)))
                st.shift[a] = st.pos[a] - st.work[st.system][a] - st.axisMm(a, b.value[WX + a]);
        std::copy(st.shift, st.shift + 3, st.savedShift);
        break;
    case NonModal::LocalOffset:
        // The same offset, its values given (absolute under G91 too).
        for (int a = 0; a < 3; ++a)
            if (b.has(static_cast<Word>(WX + a)))
                st.shift[a] = st.axisMm(a, b.value[WX + a]);
        std::copy(st.shift, st.shift + 3, st.savedShift);
        break;
    case NonModal::ClearShift:
        std::fill(st.shift, st.shift + 3, 0.0);
        std::fill(st.savedShift, st.savedShift + 3, 0.0);
        break;
    case NonModal::SuspendShift:
        std::fill(st.shift, st.shift + 3, 0.0);
        break;
    case NonModal::RestoreShift:
        std::copy(st.savedShift, st.savedShift + 3, st.shift);
        break;
    default:
        return;
    }
    st.updateOrigin();
}

} // namespace gcode::detail
