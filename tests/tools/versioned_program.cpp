// A program that only carries a version note: the setup tests unpack it and read its version.
int main() {
    return 0;
}
