// Collapsible sections of HTML reports: a click on a section title shows or
// hides the section body.
document.addEventListener("DOMContentLoaded", function () {
    var titles = document.querySelectorAll(".section-title");
    for (var i = 0; i < titles.length; ++i) {
        titles[i].addEventListener("click", function () {
            this.parentNode.classList.toggle("collapsed");
        });
    }
});
