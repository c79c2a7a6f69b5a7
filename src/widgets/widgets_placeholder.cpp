// The shared controls and dialogs live in this folder; this unit keeps the
// library non-empty until the first of them lands.
namespace erp::widgets {
int placeholder()
{
    return 0;
}
} // namespace erp::widgets
