// The title's shadow: the very pixels of the title with every colour
// lightened, so that subtracting it, stretched a little larger, leaves a
// dark rim round the title.
#include "pictures/drawing.h"
#include "pictures/picture.h"

void paint::openingSubSprite(IndexedPicture& picture)
{
    paint::openingAddSprite(picture);
    for (int i = 1; i < 256; ++i) picture.palette[i] = art::lightened(picture.palette[i], 0.75);
}
