// Parts named by a command's argument, shared by the picture commands.
#pragma once

#include <string>

namespace pino {

class TfrmPino;
class TImageView;
struct TObjNode;

// A live part record by name (the text as it stands, then its value), or
// null; no error is raised.
TObjNode* FindLivePart(TfrmPino& frm, const std::string& text);

// The image view of an image or form part record (the main window's for
// id 0); null for other kinds.
TImageView* ImageViewOf(TfrmPino& frm, TObjNode& record);

}  // namespace pino
