// The executable that links one layer whole, with only the layers below it: it builds only when
// the layer calls nothing above itself.
int main() {
    return 0;
}
