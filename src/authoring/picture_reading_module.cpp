// The module "picture-reading": the PNG and JPEG readers behind one entry point.

#include "authoring/picture_reader.h"

extern "C" __attribute__((visibility("default"))) const authoring::PictureReading*
diskmag_picture_reading() {
  static const authoring::PictureReading reading{
      authoring::ReadPictureSize, authoring::ReadPictureRows, authoring::ReadPicture};
  return &reading;
}
