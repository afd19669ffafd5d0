// The animated drawing: the same grid and lines as the renderer, one segment at a time.
#include "animation.h"

#include "prorisovka.h"

#include <cstdint>

void risovanieSZamedleniem(ViewState& s, Canvas& canvas, AnimationHost& host)
{
    s.VyhodZ = 1;
    std::int32_t segmentCount = 1;
    drawFrame(s, canvas);
    host.show();

    const int files = s.Ns == 3 ? 2 : s.Ns == 2 ? 1 : 0;
    for (int file = 1; file <= files; ++file) {
        // Re-read every round: a handler run at a pause point may have read a
        // file anew, and then VyhodZ already stops the drawing.
        for (std::int32_t i = 2; i <= drawablePoints(s, file); ++i) {
            if (s.VyhodZ == 2)
                return;
            segmentCount = segmentCount + 1;
            drawSegment(s, canvas, file, i);
            host.show();
            host.sleep(s.Req);
            if (segmentCount % 10 == 0) {
                if (!host.processEvents(false))
                    return;
                while (s.Peryv != 1)
                    if (!host.processEvents(true))
                        return;
            }
        }
    }
    if (s.Otob == 2) {
        drawText(s, canvas);
        host.show();
    }
}
