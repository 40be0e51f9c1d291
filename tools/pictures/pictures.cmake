# The built-in pictures, in the order the scenes decode them; each has its
# painter in tools/pictures/<name>.cpp and becomes <name>.pcx in the build
# tree. Keep in step with pictureSources in picture.h (the painting tool
# refuses to run when the two differ).
set(QUORVALENTI_PICTURES
  barTexture barBackdrop tunnelTexture tunnelAddSprite tunnelSubSprite logoImage
  openingSubSprite openingTexture openingAddSprite meshTexture finaleTextureB
  finaleAddSprite finaleSubSprite finaleLateAdd finaleLateSub tunnel2Texture)
set(QUORVALENTI_PICTURE_DIR ${CMAKE_BINARY_DIR}/pictures)
