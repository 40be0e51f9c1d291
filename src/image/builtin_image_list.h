// The show's built-in pictures with their sizes, in the order the scenes'
// loaders decode them; openingTexture is also the finale's first texture.
// This is the one list of them: builtin_images.h declares <name>Pcx for
// each row, the painting tool (tools/pictures/) paints each with its
// painter paint::<name>, and the build reads the names from here
// (tools/pictures/pictures.cmake). The includer defines
// BUILTIN_IMAGE(name, width, height) to take what it needs from a row.
BUILTIN_IMAGE(barTexture, 1280, 256)
BUILTIN_IMAGE(barBackdrop, 80, 50)
BUILTIN_IMAGE(tunnelTexture, 256, 256)
BUILTIN_IMAGE(tunnelAddSprite, 80, 50)
BUILTIN_IMAGE(tunnelSubSprite, 80, 50)
BUILTIN_IMAGE(logoImage, 80, 101)
BUILTIN_IMAGE(openingSubSprite, 80, 50)
BUILTIN_IMAGE(openingTexture, 256, 256)
BUILTIN_IMAGE(openingAddSprite, 80, 50)
BUILTIN_IMAGE(meshTexture, 256, 256)
BUILTIN_IMAGE(finaleTextureB, 256, 256)
BUILTIN_IMAGE(finaleAddSprite, 78, 84)
BUILTIN_IMAGE(finaleSubSprite, 78, 84)
BUILTIN_IMAGE(finaleLateAdd, 80, 50)
BUILTIN_IMAGE(finaleLateSub, 80, 50)
BUILTIN_IMAGE(tunnel2Texture, 256, 256)
