"""The one exception of charsetrecode's conversions."""


class RecodeError(ValueError):
    """Input that was not converted: not text in its charset, binary data,
    a charset that cannot be told or converted, or a file left as it is.

    ``reason`` says why, as charset-recode says it; ``offset`` is where the
    offending sequence begins, in bytes from the first byte of the input,
    or None when no one byte is at fault; ``charset`` the charset it was
    read as, where there was one.
    """

    def __init__(self, reason, offset=None, charset=None):
        super().__init__(reason)
        self.reason = reason
        self.offset = offset
        self.charset = charset
