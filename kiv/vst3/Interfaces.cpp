// Interface ids the installed SDK sources do not define.
#include <pslextensions/ipslgainreduction.h>

namespace Presonus {
DEF_CLASS_IID(IGainReductionInfo)
}
