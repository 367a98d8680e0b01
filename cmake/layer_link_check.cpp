// The whole of one library linked with only the libraries it names: a call
// to a function of a layer above it is an undefined reference here.
int main() {
    return 0;
}
