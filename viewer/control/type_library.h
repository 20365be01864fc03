// What the control's type library tells a host's object browser: the help strings of the
// members that have one, and the standard dispatch identifiers.
#pragma once

#include <string_view>

namespace pictor {

// Holds, as compile-time constants, the text a host can show for a member and the dispatch numbers
// by which it finds standard members. HelpString looks a member name up in kHelpStrings and
// returns the matching text. Names and texts are views of string literals, so a returned view
// stays valid for the life of the program.
struct MemberHelp {
  std::string_view member;
  std::string_view help;
};

// Dispatch identifiers fixed by the container's conventions.
constexpr int kDispIdBackColor = -501;
// A container asks for the About box by this number and not by name, so the value must stay as it
// is.
constexpr int kDispIdAboutBox = -552;
// Zero is COM's number for a default member: a host can index the collection without naming Item.
constexpr int kDispIdValue = 0;  // DXFLayers.Item, the default member

// The array length follows from the rows. Adjacent literals are joined with nothing between them,
// so a text split over lines needs its space inside one of the pieces.
inline constexpr MemberHelp kHelpStrings[] = {
    {"filename", "The name of the DXF file to load and view"},
    {"IntToRealX", "This method will convert a pixel coordinate into a real world (DXF coordinate)"},
    {"IntToRealY", "This method will convert a pixel coordinate into a real world (DXF coordinate)"},
    {"CvtX", "Converts real world X coordinates to pixel coordinates."},
    {"VerticalScroll", "Scroll the drawing up or down. Use in conjunction with a simple vertical scroll bar."},
    {"HorizontalScroll",
     "Scroll the drawing left or right. Use in conjunction with a simple horizontal scroll bar."},
    {"OnTheSpotZoomPctLeft",
     "The value of the OnTheSpotZoomPerentLeft property is used to control how much the drawing is zoomed "
     "when the left mouse button is clicked with the OnTheSpotZoom method."},
    {"OnTheSpotZoomPctRight",
     "The value of the OnTheSpotZoomPerentLeft property is used to control how much the drawing is zoomed "
     "when the right mouse button is clicked with the OnTheSpotZoom method."},
    {"ZoomExtents", "Zooms to the full drawing extents (100%)"},
    {"Plot",
     "Use this method to print (plot) the current image. You can plot the full image or the current view."},
    {"Regen", "Once the file name is set a call to Regen will create the image."},
    {"OnTheSpotZoom",
     "This method will perform a \"drill down\" zoom. This is a one click zoom that zooms in on the spot "
     "directly beneath the cursor. It is like landing a helicopter."},
    {"ZoomFunction", "Sets the current zoom function for the control."},
    {"ZoomFeedback",
     "The method refreshes the rubber band line that is drawn as a user uses one of the zoom functions."},
    {"ZoomPrevious",
     "This method will reset the zoom magnification to the preceeding value. 4 zoom levels are stored."},
    {"DisplayAttributes", "Controls the display of block attributes."},
    {"SaveWMFOld", "The DXF image can be saved a s a Windows metafile with this method."},
    {"Layers", "Collection of Layer objects"},
    {"DXFRefresh", "This is used to refresh the drawing at the current zoom level."},
    {"Find", "Use this method to search for text string in the drawing."},
    {"RedlineTextHeight", "Sets the height of all subsequent redline text entities."},
    {"BackColor", "Returns/sets the background color used to display text and graphics in an object."},
    {"About", "Display the About Box. This includes email addresses and phone numbers for support."},
};

// The help string of MEMBER, or an empty view.
constexpr std::string_view HelpString(std::string_view member) {
  // The comparison is exact and case-sensitive: "filename" finds its text, "FileName" does not.
  for (const auto& h : kHelpStrings) {
    if (h.member == member) return h.help;
  }
  // A name without a row, such as CvtY, ends here, so an empty view means no help text.
  return {};
}

}  // namespace pictor
