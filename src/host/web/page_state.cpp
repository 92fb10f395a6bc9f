#include "host/web/page_state.h"

namespace host::web {

PageState& Page() {
  static PageState state;
  return state;
}

}  // namespace host::web
