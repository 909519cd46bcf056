# The end-to-end tests' X session (common/xsession/xsession.sh), at the
# place the tests of both programs source it from.
source "$(dirname "${BASH_SOURCE[0]}")/../../../common/xsession/xsession.sh"
