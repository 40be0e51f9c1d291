// The credits' shadow: every shape of the credits grown by two pixels, in
// a light grey that the finale subtracts before adding the credits, so
// they stand out dark-rimmed from the layers beneath.
#include "pictures/drawing.h"
#include "pictures/picture.h"

void paint::finaleSubSprite(IndexedPicture& picture)
{
    IndexedPicture credits = picture;
    paint::finaleAddSprite(credits);
    picture.palette[1] = {230, 230, 230};
    paintMask(picture, art::dilated(art::coverage(credits), 2), 1);
}
