#include "visuals/Palette.h"

const Palette& Palette::shared()
{
    static const Palette palette;
    return palette;
}
