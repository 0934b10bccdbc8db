// The paged reader of text books and the enclosed texts of an archive.
export function createTextReader() {
  return {
    renderTextBook() {},
    showTextPage() {},
    scaleTextFont() {},
    paginateText() {},
    stepBackTexts() {},
  };
}
