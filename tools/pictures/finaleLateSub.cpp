// Behind the last picture, subtracted at half its strength: a dark
// hexagon and a dark rim round the name, so the pulse stands out from
// the layers still streaming past.
#include "art/exact_math.h"
#include "pictures/drawing.h"
#include "pictures/picture.h"

void paint::finaleLateSub(IndexedPicture& picture)
{
    using namespace art;
    picture.palette[1] = {255, 255, 255};
    IndexedPicture pulse = picture;
    paint::finaleLateAdd(pulse);
    Mask shadow = dilated(coverage(pulse), 2);
    fillPolygon(shadow, regularPolygon(40, 21, 33, 6, pi / 6, cellAspect));
    paintMask(picture, shadow, 1);
}
